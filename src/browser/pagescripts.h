// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every script the program runs inside pages, kept in one place.
#include <QString>

namespace quelbrin::pagescripts {

// Evaluates to the outer HTML of the document's root element, or "" when there is none.
QString rootOuterHtml();

// Fills in and submits the page's rating form. result is "good", "neutral" or "bad"; comment goes
// into the comment box as plain text. Evaluates to "submitted", to "noform" when the page has no
// choice buttons and no text area at all, or to "unrecognised" when it cannot tell for certain
// which form, choice, text area and submit button are the rating's (then nothing is changed).
QString fillRatingForm(const QString& result, const QString& comment);

// text as a JavaScript string literal that means exactly text, whatever characters it holds.
QString scriptStringLiteral(const QString& text);

} // namespace quelbrin::pagescripts
