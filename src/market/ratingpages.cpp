// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/ratingpages.h"

#include "market/addresses.h"
#include "market/answers.h"
#include "market/readers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace quelbrin {
namespace {

// How the marketplace says an order cannot be rated again, in its own answer.
constexpr std::array<std::string_view, 3> alreadyRatedWords{"已评价过", "已经评价过", "不能重复评价"};
// The marketplace's own answer elements: on the rating page when the order cannot be rated, and
// the result box of the page a submitted form brings back.
constexpr std::string_view unavailableElement = "rate-unavailable";
constexpr std::string_view resultElement = "rate-result";

bool saysAlreadyRated(std::string_view text) {
    return std::any_of(alreadyRatedWords.begin(), alreadyRatedWords.end(),
                       [text](std::string_view words) { return text.find(words) != std::string_view::npos; });
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Case-insensitive find of an ASCII needle.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    if (from > text.size())
        return std::string_view::npos;
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                    needle.end(), [](char a, char b) { return lower(a) == lower(b); });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// A rating form always has its comment box; a page with one is a form, whatever its help text says.
bool hasCommentBox(std::string_view html) {
    return findNoCase(html, "<textarea") != std::string_view::npos;
}

bool isResultPage(std::string_view address) {
    const std::string key = stripScheme(address);
    const std::string result = ratingResultKey();
    return key.compare(0, result.size(), result) == 0 &&
           (key.size() == result.size() || key[result.size()] == '?' || key[result.size()] == '#');
}

// The text of the element whose id is id, tags dropped and white space run together; none when
// the page holds no such element.
std::optional<std::string> elementText(std::string_view html, std::string_view id) {
    for (const char quote : {'"', '\''}) {
        const std::string attribute = std::string("id=") + quote + std::string(id) + quote;
        const std::size_t at = findNoCase(html, attribute);
        if (at == std::string_view::npos)
            continue;
        const std::size_t open = html.rfind('<', at);
        const std::size_t openEnd = html.find('>', at);
        if (open == std::string_view::npos || openEnd == std::string_view::npos)
            return std::nullopt;
        std::size_t nameEnd = open + 1;
        while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd])) != 0)
            ++nameEnd;
        const std::string name(html.substr(open + 1, nameEnd - open - 1));
        // To the end tag that closes this element, past any of its own kind inside it.
        int depth = 1;
        std::size_t pos = openEnd + 1;
        std::size_t end = html.size();
        while (depth > 0) {
            const std::size_t next = findNoCase(html, "<" + name, pos);
            const std::size_t close = findNoCase(html, "</" + name, pos);
            if (close == std::string_view::npos)
                break;
            if (next != std::string_view::npos && next < close) {
                ++depth;
                pos = next + 1;
            } else if (--depth == 0) {
                end = close;
            } else {
                pos = close + 1;
            }
        }
        std::string text;
        bool inTag = false;
        bool space = false;
        for (std::size_t i = openEnd + 1; i < end; ++i) {
            const char c = html[i];
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag && std::isspace(static_cast<unsigned char>(c)) != 0)
                space = !text.empty();
            else if (!inTag) {
                if (space)
                    text += ' ';
                space = false;
                text += c;
            }
        }
        return text;
    }
    return std::nullopt;
}

// The refusal's reason: the marketplace's refusal title, else the words of a result element that
// begin with the refusal mark, up to the end of their first sentence. None when the page is no
// refusal of the marketplace's.
std::optional<std::string> refusalOf(std::string_view html, const std::string& title) {
    if (title.rfind(ratingRefusalMark, 0) == 0)
        return title;
    const std::optional<std::string> result = elementText(html, resultElement);
    if (!result || result->rfind(ratingRefusalMark, 0) != 0)
        return std::nullopt;
    const std::size_t stop = result->find("。");
    return stop == std::string::npos ? *result : result->substr(0, stop);
}

// The value of attribute name inside one tag's text; none when the tag has no such attribute.
std::optional<std::string> attributeOf(std::string_view tag, std::string_view name) {
    for (std::size_t at = findNoCase(tag, name); at != std::string_view::npos;
         at = findNoCase(tag, name, at + 1)) {
        // A whole attribute name: after white space, before its equals sign.
        if (at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1])) == 0)
            continue;
        std::size_t pos = at + name.size();
        while (pos < tag.size() && std::isspace(static_cast<unsigned char>(tag[pos])) != 0)
            ++pos;
        if (pos >= tag.size() || tag[pos] != '=')
            continue;
        ++pos;
        while (pos < tag.size() && std::isspace(static_cast<unsigned char>(tag[pos])) != 0)
            ++pos;
        if (pos >= tag.size())
            return std::nullopt;
        if (tag[pos] == '"' || tag[pos] == '\'') {
            const std::size_t end = tag.find(tag[pos], pos + 1);
            return std::string(tag.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1));
        }
        const std::size_t end = tag.find_first_of(" \t\r\n>", pos);
        return std::string(tag.substr(pos, end == std::string_view::npos ? end : end - pos));
    }
    return std::nullopt;
}

RatingPageAnswer answer(RatingPageAnswer::Kind kind, std::string title = {}) {
    return {kind, std::move(title)};
}

// Where both readings agree: the address alone names the sign-in host and the check, a load that
// failed shows nothing, and the success title is the marketplace's word wherever it sends the seller.
// Otherwise none, with title read from the page.
std::optional<RatingPageAnswer> plainAnswer(std::string_view address, std::string_view html, bool loaded,
                                            std::string& title) {
    using Kind = RatingPageAnswer::Kind;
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
    title = readPageTitle(html).value_or(std::string());
    if (title == ratingSuccessTitle)
        return answer(Kind::success, title);
    return std::nullopt;
}

} // namespace

RatingPageAnswer classifyRatingPage(std::string_view address, std::string_view html, bool loaded) {
    using Kind = RatingPageAnswer::Kind;
    std::string title;
    if (std::optional<RatingPageAnswer> plain = plainAnswer(address, html, loaded, title))
        return *plain;
    const std::optional<std::string> unavailable = elementText(html, unavailableElement);
    if (saysAlreadyRated(title) || (unavailable && saysAlreadyRated(*unavailable)))
        return answer(Kind::alreadyRated, title);
    if (const std::optional<std::string> refusal = refusalOf(html, title))
        return answer(saysAlreadyRated(*refusal) ? Kind::alreadyRated : Kind::refused, *refusal);
    if (isResultPage(address))
        return answer(barrierOf(address, html) == Barrier::verification ? Kind::verification : Kind::refused,
                      title);
    if (hasCommentBox(html))
        return answer(Kind::form);
    if (barrierOf(address, html) == Barrier::verification)
        return answer(Kind::verification);
    return answer(Kind::form);
}

std::optional<std::string> ratingFormOrder(std::string_view html) {
    for (std::size_t at = findNoCase(html, "<input"); at != std::string_view::npos;
         at = findNoCase(html, "<input", at + 1)) {
        const std::size_t end = html.find('>', at);
        const std::string_view tag = html.substr(at, end == std::string_view::npos ? end : end - at);
        const std::optional<std::string> name = attributeOf(tag, "name");
        if (!name || !sameOrder(*name, "tradeID"))
            continue;
        if (std::optional<std::string> value = attributeOf(tag, "value"); value && !value->empty())
            return value;
    }
    return std::nullopt;
}

bool showsRatingForm(std::string_view html) {
    return hasCommentBox(html);
}

bool sameOrder(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

RatingPageAnswer classifySubmitAnswer(std::string_view address, std::string_view html, bool loaded) {
    using Kind = RatingPageAnswer::Kind;
    std::string title;
    if (std::optional<RatingPageAnswer> plain = plainAnswer(address, html, loaded, title))
        return *plain;
    if (const std::optional<std::string> refusal = refusalOf(html, title))
        return answer(saysAlreadyRated(*refusal) ? Kind::alreadyRated : Kind::refused, *refusal);
    if (!hasCommentBox(html) && barrierOf(address, html) == Barrier::verification)
        return answer(Kind::verification);
    return answer(Kind::unknown);
}

} // namespace quelbrin
