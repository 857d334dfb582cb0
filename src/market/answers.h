// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What came back from the marketplace: a page worth reading, a sign-in or human-check page that
// only the seller can get past, or a failure worth asking again for.
#include <string_view>

namespace quelbrin {

enum class QueryAnswer { result, signIn, verification, failed };
enum class DetailAnswer { dealTime, noDealTime, signIn, verification, failed };

// A page only the seller can get past: the marketplace's sign-in host, or its "confirm you are
// human" interstitial.
enum class Barrier { none, signIn, verification };
Barrier barrierOf(std::string_view address, std::string_view html);

// Whether a page loaded while a sold-orders query is pending can be its answer: the query page
// itself (an error page stays at its address), or where the marketplace sends a lapsed sign-in.
// Anything else was opened by the seller meanwhile.
bool mayAnswerQuery(std::string_view address, std::string_view html);

// A result page holds the order block (an empty block is a normal last page) and did not fail.
QueryAnswer classifyQueryAnswer(std::string_view address, std::string_view html, bool loaded);

// status is the HTTP status of the last response; 0 when no whole answer came.
DetailAnswer classifyDetailAnswer(std::string_view address, int status, std::string_view text);

// Whether a page's body has any text to read; an empty answer, or one cut off before its body,
// leaves a blank area. html is the document as the browser holds it (tag names in lower case).
bool pageShowsText(std::string_view html);

} // namespace quelbrin
