#include "browser/pagescripts.h"

namespace quelbrin::pagescripts {

QString rootOuterHtml() {
    return QStringLiteral("(function () {"
                          "  var root = document.documentElement;"
                          "  return root ? root.outerHTML : '';"
                          "})()");
}

} // namespace quelbrin::pagescripts
