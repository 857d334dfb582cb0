// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/answers.h"

#include "market/addresses.h"
#include "market/readers.h"
#include "quelbrin/buildconfig.h"

#include <utility>

namespace quelbrin {
namespace {

// The marketplace's human check lives under this path on every host it guards.
constexpr std::string_view verifyMarker = "/_____tmd_____/";

std::string_view hostOf(std::string_view schemeless) {
    const std::size_t end = schemeless.find_first_of("/?#:");
    return schemeless.substr(0, end);
}

// Where the answer came from alone: the sign-in host, or the check's own address.
Barrier addressBarrier(std::string_view address) {
    const std::string key = stripScheme(address);
    if (hostOf(key) == build::signInHost)
        return Barrier::signIn;
    const std::string_view path = std::string_view(key).substr(hostOf(key).size());
    return path.find(verifyMarker) != std::string_view::npos ? Barrier::verification : Barrier::none;
}

// A check served in place of the page asked for names its own address in the page.
bool pageIsCheck(std::string_view html) {
    return html.find(verifyMarker) != std::string_view::npos;
}

} // namespace

Barrier barrierOf(std::string_view address, std::string_view html) {
    const Barrier barrier = addressBarrier(address);
    if (barrier != Barrier::none)
        return barrier;
    return pageIsCheck(html) ? Barrier::verification : Barrier::none;
}

bool mayAnswerQuery(std::string_view address, std::string_view html) {
    const std::string key = stripScheme(address);
    const std::string soldOrders = soldOrdersKey();
    if (key.compare(0, soldOrders.size(), soldOrders) == 0 &&
        (key.size() == soldOrders.size() || key[soldOrders.size()] == '?' || key[soldOrders.size()] == '#'))
        return true;
    return barrierOf(address, html) != Barrier::none;
}

// A page that has what was asked for is taken as it is, even if a script in it mentions the check.
QueryAnswer classifyQueryAnswer(std::string_view address, std::string_view html, bool loaded) {
    switch (addressBarrier(address)) {
    case Barrier::signIn:
        return QueryAnswer::signIn;
    case Barrier::verification:
        return QueryAnswer::verification;
    case Barrier::none:
        break;
    }
    if (loaded && readOrderPairs(html))
        return QueryAnswer::result;
    return pageIsCheck(html) ? QueryAnswer::verification : QueryAnswer::failed;
}

DetailAnswer classifyDetailAnswer(std::string_view address, int status, std::string_view text) {
    switch (addressBarrier(address)) {
    case Barrier::signIn:
        return DetailAnswer::signIn;
    case Barrier::verification:
        return DetailAnswer::verification;
    case Barrier::none:
        break;
    }
    const bool answered = status >= 200 && status < 400 && !text.empty();
    if (answered && readDealTime(text))
        return DetailAnswer::dealTime;
    if (pageIsCheck(text))
        return DetailAnswer::verification;
    return answered ? DetailAnswer::noDealTime : DetailAnswer::failed;
}

bool pageShowsText(std::string_view html) {
    std::size_t at = html.find("<body");
    if (at == std::string_view::npos || (at = html.find('>', at)) == std::string_view::npos)
        return false;
    // Tags, comments, scripts and styles draw no text of their own.
    constexpr std::pair<std::string_view, std::string_view> skipped[] = {
        {"<script", "</script>"}, {"<style", "</style>"}, {"<!--", "-->"}, {"<", ">"}};
    for (++at; at < html.size();) {
        if (html[at] == '<') {
            for (const auto& [open, close] : skipped) {
                if (html.substr(at, open.size()) == open) {
                    const std::size_t end = html.find(close, at + open.size());
                    at = end == std::string_view::npos ? html.size() : end + close.size();
                    break;
                }
            }
            continue;
        }
        if (html[at] != ' ' && html[at] != '\n' && html[at] != '\r' && html[at] != '\t')
            return true;
        ++at;
    }
    return false;
}

} // namespace quelbrin
