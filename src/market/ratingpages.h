// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a page met while rating an order is: its rating form, the marketplace's answer that the
// order is rated already, the result page the form's submission brings back, or a page only the
// seller can get past. Pages are named by what the marketplace itself puts there (the success
// title, a refusal title, its answer elements), never by a word anywhere in the page.
#include <optional>
#include <string>
#include <string_view>

namespace quelbrin {

// The marketplace's refusal titles begin so: "评价失败 - 已超过评价期限".
inline constexpr std::string_view ratingRefusalMark = "评价失败";

struct RatingPageAnswer {
    // unknown: after a submit, a page that is neither the success page nor the marketplace's
    // refusal: the rating may or may not have gone through.
    enum class Kind { form, alreadyRated, success, refused, signIn, verification, failed, unknown };
    Kind kind = Kind::failed;
    // The success page's title, or the refusal's reason: its title, or its result element's words.
    std::string title;
};

// An order's rating page, opened before anything is submitted. loaded: the load completed and the
// server answered no error status. Never unknown: a page without an answer is left to the form
// script, which tells a form from none.
RatingPageAnswer classifyRatingPage(std::string_view address, std::string_view html, bool loaded);

// The page that answers a submitted rating form. Never form: a form shown again is unknown.
RatingPageAnswer classifySubmitAnswer(std::string_view address, std::string_view html, bool loaded);

// The order a page's rating form is for, as its own order field (tradeID) names it; none when the
// page has no such field.
std::optional<std::string> ratingFormOrder(std::string_view html);

// The page shows a rating form: its comment box is there. A blank or error page does not.
bool showsRatingForm(std::string_view html);

// Whether two order numbers name the same order, as the lists match them: ASCII case ignored.
bool sameOrder(std::string_view a, std::string_view b);

} // namespace quelbrin
