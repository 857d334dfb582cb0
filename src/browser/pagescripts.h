#pragma once
// Every script the program runs inside pages, kept in one place.
#include <QString>

namespace quelbrin::pagescripts {

// Evaluates to the outer HTML of the document's root element, or "" when there is none.
QString rootOuterHtml();

} // namespace quelbrin::pagescripts
