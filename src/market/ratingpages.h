// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a page met while rating an order is: its rating form, word that the order is rated already,
// the result page the form's submission brings back, or a page only the seller can get past.
#include <string>
#include <string_view>

namespace quelbrin {

struct RatingPageAnswer {
    enum class Kind { form, alreadyRated, success, refused, signIn, verification, failed };
    Kind kind = Kind::failed;
    // The result page's title, when the page is one.
    std::string title;
};

// loaded: the load completed and the server answered no error status.
RatingPageAnswer classifyRatingPage(std::string_view address, std::string_view html, bool loaded);

} // namespace quelbrin
