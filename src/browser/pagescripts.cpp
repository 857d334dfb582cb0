// SPDX-License-Identifier: GPL-3.0-or-later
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

QString documentAndSentRating() {
    return QStringLiteral("[") + rootOuterHtml() + QStringLiteral(R"JS(, (function () {
  try {
    var sent = window.sessionStorage.getItem('quelbrin.sentRating');
    window.sessionStorage.removeItem('quelbrin.sentRating');
    return sent || '';
  } catch (e) {
    return '';
  }
})()])JS");
}

QString watchSentRating() {
    return QStringLiteral(R"JS((function () {
  var codes = {'1': 'good', '0': 'neutral', '-1': 'bad'};
  var words = {good: '好评', neutral: '中评', bad: '差评'};
  var lower = function (s) { return (s || '').replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); };
  function resultOf(input) {
    if (codes[input.value]) return codes[input.value];
    var parts = [];
    if (input.labels) for (var i = 0; i < input.labels.length; i++) parts.push(input.labels[i].textContent);
    var next = input.nextSibling;
    if (next && next.nodeType === 3) parts.push(next.data);
    var text = parts.join(' '), found = '', n = 0;
    for (var k in words) if (text.indexOf(words[k]) !== -1) { found = k; n++; }
    return n === 1 ? found : '';
  }
  function allSame(list) {
    for (var i = 1; i < list.length; i++) if (list[i] !== list[0]) return false;
    return list.length > 0;
  }
  document.addEventListener('submit', function (event) {
    var form = event.target, order = '', results = [], texts = [];
    if (!form || !form.elements) return;
    for (var i = 0; i < form.elements.length; i++) {
      var el = form.elements[i];
      if (el.tagName === 'INPUT' && lower(el.name) === 'tradeid') order = el.value;
      else if (el.tagName === 'INPUT' && el.type === 'radio' && el.checked) results.push(resultOf(el));
      else if (el.tagName === 'TEXTAREA') texts.push(el.value);
    }
    if (!order) return;
    var sent = {order: order, result: allSame(results) ? results[0] : '', words: allSame(texts) ? texts[0] : ''};
    try {
      // The tab's storage of the form's origin, which the result page shares, outlasts the page.
      window.sessionStorage.setItem('quelbrin.sentRating', JSON.stringify(sent));
    } catch (e) {}
  }, true);
})())JS");
}

QString scriptStringLiteral(const QString& text) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x20 && unit < 0x7f && unit != u'"' && unit != u'\\')
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    }
    return literal + u'"';
}

QString fillRatingForm(const QString& order, const QString& result, const QString& comment) {
    // The rating form is found by what it is, not by names or ids, which change with every redesign:
    // a form holding groups of three radio buttons that read 好评, 中评 and 差评 (or, when none of
    // them has words, carry the values 1, 0 and -1), one group per item of the order, as many text
    // areas that take input, and exactly one submit button shown. Each group is paired with the one
    // text area that shares the smallest part of the page holding both, and that part holds no other
    // group and no other area; a page whose groups cannot all be told apart so changes nothing. Every
    // group gets the same result and words, and the form is submitted once.
    return QStringLiteral(R"JS((function (order, want, comment) {
  var words = {good: '好评', neutral: '中评', bad: '差评'};
  var codes = {'1': 'good', '0': 'neutral', '-1': 'bad'};
  function shown(el) { return el.getClientRects().length > 0; }
  function choiceText(input) {
    var parts = [];
    if (input.labels) for (var i = 0; i < input.labels.length; i++) parts.push(input.labels[i].textContent);
    var next = input.nextSibling;
    if (next && next.nodeType === 3) parts.push(next.data);
    parts.push(input.getAttribute('title') || '', input.getAttribute('aria-label') || '');
    return parts.join(' ');
  }
  function wordOf(input) {
    var text = choiceText(input), found = null, n = 0;
    for (var k in words) if (text.indexOf(words[k]) !== -1) { found = k; n++; }
    return n === 1 ? found : (n === 0 ? null : 'several');
  }
  function resultGroups(form) {
    var groups = {}, names = [], out = [];
    for (var i = 0; i < form.elements.length; i++) {
      var el = form.elements[i];
      if (el.tagName !== 'INPUT' || el.type !== 'radio' || !el.name) continue;
      if (!groups[el.name]) { groups[el.name] = []; names.push(el.name); }
      groups[el.name].push(el);
    }
    names.forEach(function (name) {
      var radios = groups[name];
      if (radios.length !== 3) return;
      var byWord = {}, byCode = {}, worded = 0, clear = true;
      radios.forEach(function (r) {
        var w = wordOf(r);
        if (w === 'several' || r.disabled) clear = false;
        else if (w) { if (byWord[w]) clear = false; byWord[w] = r; worded++; }
        var c = codes[r.value];
        if (c) byCode[c] = r;
      });
      if (!clear) return;
      var group = null;
      if (worded === 3) group = byWord;
      else if (worded === 0 && byCode.good && byCode.neutral && byCode.bad) group = byCode;
      if (group) { group.radios = radios; out.push(group); }
    });
    return out;
  }
  function holdsAll(node, els) {
    for (var i = 0; i < els.length; i++) if (!node.contains(els[i])) return false;
    return true;
  }
  function countIn(node, els) {
    var n = 0;
    for (var i = 0; i < els.length; i++) if (node.contains(els[i])) n++;
    return n;
  }
  // Each group with its own text area, or null when any group cannot be told from another.
  function pairs(form, groups, areas) {
    if (groups.length === 0 || areas.length !== groups.length) return null;
    var firsts = groups.map(function (g) { return g.radios[0]; });
    var out = [], used = [];
    for (var g = 0; g < groups.length; g++) {
      var node = groups[g].radios[0].parentNode;
      while (node && node !== form && (!holdsAll(node, groups[g].radios) || countIn(node, areas) === 0))
        node = node.parentNode;
      if (!node || !holdsAll(node, groups[g].radios) || countIn(node, areas) !== 1 || countIn(node, firsts) !== 1)
        return null;
      var area = areas.filter(function (a) { return node.contains(a); })[0];
      if (used.indexOf(area) !== -1) return null;
      used.push(area);
      out.push({choice: groups[g][want], area: area});
    }
    return out;
  }
  var found = [];
  for (var f = 0; f < document.forms.length; f++) {
    var form = document.forms[f], areas = [], submits = [];
    for (var i = 0; i < form.elements.length; i++) {
      var el = form.elements[i];
      if (el.tagName === 'TEXTAREA' && !el.disabled && !el.readOnly && shown(el)) areas.push(el);
      var submitter = (el.tagName === 'BUTTON' && el.type === 'submit') ||
                      (el.tagName === 'INPUT' && (el.type === 'submit' || el.type === 'image'));
      if (submitter && !el.disabled && shown(el)) submits.push(el);
    }
    var items = submits.length === 1 ? pairs(form, resultGroups(form), areas) : null;
    if (items) found.push({form: form, items: items, submit: submits[0]});
  }
  if (found.length !== 1)
    return document.querySelector('input[type=radio], textarea') ? 'unrecognised' : 'noform';
  var target = found[0];
  // The form names its order in a field of its own; one that names another is never filled.
  var lower = function (s) { return s.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); };
  for (var o = 0; o < target.form.elements.length; o++) {
    var field = target.form.elements[o];
    if (field.tagName === 'INPUT' && lower(field.name || '') === 'tradeid' && field.value !== '' &&
        lower(field.value) !== lower(order))
      return 'otherorder';
  }
  var lf = function (s) { return s.replace(/\r\n?/g, '\n'); };
  for (var t = 0; t < target.items.length; t++) {
    var item = target.items[t];
    item.choice.click();
    if (!item.choice.checked) {
      item.choice.checked = true;
      item.choice.dispatchEvent(new Event('change', {bubbles: true}));
    }
    item.area.focus();
    item.area.value = comment;
    item.area.dispatchEvent(new Event('input', {bubbles: true}));
    item.area.dispatchEvent(new Event('change', {bubbles: true}));
  }
  for (var v = 0; v < target.items.length; v++)
    if (!target.items[v].choice.checked || lf(target.items[v].area.value) !== lf(comment)) return 'unrecognised';
  target.submit.click();
  return 'submitted';
})(%1, %2, %3))JS")
        .arg(scriptStringLiteral(order), scriptStringLiteral(result), scriptStringLiteral(comment));
}

} // namespace quelbrin::pagescripts
