#include "browser/pagescripts.h"

namespace quelbrin::pagescripts {

QString rootOuterHtml() {
    // The root's outer HTML with element names in upper case, as the marketplace's pages were
    // always read: the engine's own outerHTML lower-cases them, which would hide the page title
    // from a case-sensitive "<TITLE>" match. Everything else is serialised as outerHTML does.
    return QStringLiteral(R"JS((function () {
  var root = document.documentElement;
  if (!root) return '';
  var empty = {AREA:1, BASE:1, BR:1, COL:1, EMBED:1, HR:1, IMG:1, INPUT:1, LINK:1, META:1,
               PARAM:1, SOURCE:1, TRACK:1, WBR:1};
  var rawText = {SCRIPT:1, STYLE:1, XMP:1, IFRAME:1, NOEMBED:1, NOFRAMES:1, PLAINTEXT:1, NOSCRIPT:1};
  function text(s) {
    return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
  }
  function attribute(s) {
    return s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;');
  }
  var out = [];
  function walk(node, raw) {
    if (node.nodeType === 1) {
      var name = node.tagName.toUpperCase();
      out.push('<' + name);
      for (var i = 0; i < node.attributes.length; i++) {
        var a = node.attributes[i];
        out.push(' ' + a.name + '="' + attribute(a.value) + '"');
      }
      out.push('>');
      if (empty[name]) return;
      var kids = node.content ? node.content.childNodes : node.childNodes;
      for (var j = 0; j < kids.length; j++) walk(kids[j], rawText[name] === 1);
      out.push('</' + name + '>');
    } else if (node.nodeType === 3) {
      out.push(raw ? node.data : text(node.data));
    } else if (node.nodeType === 4) {
      out.push(node.data);
    } else if (node.nodeType === 8) {
      out.push('<!--' + node.data + '-->');
    }
  }
  walk(root, false);
  return out.join('');
})())JS");
}

} // namespace quelbrin::pagescripts
