// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/ratingpages.h"

#include "market/addresses.h"
#include "market/answers.h"
#include "market/readers.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quelbrin {
namespace {

// How the marketplace says an order cannot be rated again, on the rating page or after a post.
constexpr std::array<std::string_view, 3> alreadyRatedWords{"已评价过", "已经评价过", "不能重复评价"};

bool saysAlreadyRated(std::string_view html) {
    return std::any_of(alreadyRatedWords.begin(), alreadyRatedWords.end(),
                       [html](std::string_view words) { return html.find(words) != std::string_view::npos; });
}

// A rating form always has its comment box; a page with one is a form, whatever its help text says.
bool hasCommentBox(std::string_view html) {
    constexpr std::string_view tag = "<textarea";
    const auto found = std::search(html.begin(), html.end(), tag.begin(), tag.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    return found != html.end();
}

bool isResultPage(std::string_view address) {
    const std::string key = stripScheme(address);
    const std::string result = ratingResultKey();
    return key.compare(0, result.size(), result) == 0 &&
           (key.size() == result.size() || key[result.size()] == '?' || key[result.size()] == '#');
}

RatingPageAnswer answer(RatingPageAnswer::Kind kind, std::string title = {}) {
    return {kind, std::move(title)};
}

} // namespace

RatingPageAnswer classifyRatingPage(std::string_view address, std::string_view html, bool loaded) {
    using Kind = RatingPageAnswer::Kind;
    // Where the page came from first: the address alone names the sign-in host and the check.
    switch (barrierOf(address, {})) {
    case Barrier::signIn:
        return answer(Kind::signIn);
    case Barrier::verification:
        return answer(Kind::verification);
    case Barrier::none:
        break;
    }
    if (!loaded)
        return answer(Kind::failed);
    const std::string title = readPageTitle(html).value_or(std::string());
    // The success title is the marketplace's word wherever it sends the seller after the form.
    if (title == ratingSuccessTitle)
        return answer(Kind::success, title);
    if (isResultPage(address)) {
        if (saysAlreadyRated(html))
            return answer(Kind::alreadyRated, title);
        if (barrierOf(address, html) == Barrier::verification)
            return answer(Kind::verification);
        return answer(Kind::refused, title);
    }
    if (hasCommentBox(html))
        return answer(Kind::form);
    if (barrierOf(address, html) == Barrier::verification)
        return answer(Kind::verification);
    if (saysAlreadyRated(html))
        return answer(Kind::alreadyRated);
    return answer(Kind::form);
}

} // namespace quelbrin
