// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every script the program runs inside pages, kept in one place.
#include <QString>

namespace quelbrin::pagescripts {

// Evaluates to the outer HTML of the document's root element, or "" when there is none.
QString rootOuterHtml();

// Fills in and submits the page's rating form of order. result is "good", "neutral" or "bad";
// comment goes into the comment box as plain text. Evaluates to "submitted", to "noform" when the
// page has no choice buttons and no text area at all, to "unrecognised" when it cannot tell for
// certain which form, choice, text area and submit button are the rating's, or to "otherorder"
// when the form's own order field names another order (then nothing is changed).
QString fillRatingForm(const QString& order, const QString& result, const QString& comment);

// Evaluates to [the root's outer HTML as rootOuterHtml gives it, the rating form the page before sent
// (JSON) or ""]; the latter is taken, so each sent form is told once.
QString documentAndSentRating();

// Run in every page at document ready: keeps what a rating form (one that names its order in a
// tradeID field) is sent with, its order, chosen result ("good", "neutral", "bad", or "" when the
// choices do not say for certain) and words, for the page its sending brings.
QString watchSentRating();

// text as a JavaScript string literal that means exactly text, whatever characters it holds.
QString scriptStringLiteral(const QString& text);

} // namespace quelbrin::pagescripts
