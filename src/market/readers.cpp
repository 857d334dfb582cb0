// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/readers.h"

#include "market/patterns.h"

namespace quelbrin {
namespace {

std::optional<std::string> firstGroup(Pattern pattern, std::string_view text) {
    const std::optional<Match> match = searchFirst(pattern, text);
    if (!match) {
        return std::nullopt;
    }
    return groupText(text, *match, 1);
}

} // namespace

std::string stripScheme(std::string_view address) {
    return firstGroup(Pattern::address, address).value_or(std::string());
}

std::optional<std::string> readPageTitle(std::string_view html) {
    return firstGroup(Pattern::title, html);
}

std::optional<SellerIdentity> readSellerIdentity(std::string_view accountPage) {
    const std::optional<Match> match = searchFirst(Pattern::identity, accountPage);
    if (!match) {
        return std::nullopt;
    }
    return SellerIdentity{groupText(accountPage, *match, 1), groupText(accountPage, *match, 2),
                          groupText(accountPage, *match, 3)};
}

std::optional<std::string> readDealTime(std::string_view detailPage) {
    return firstGroup(Pattern::dealTime, detailPage);
}

std::optional<std::vector<OrderPair>> readOrderPairs(std::string_view html) {
    const std::optional<Match> blockMatch = searchFirst(Pattern::orderBlock, html);
    if (!blockMatch) {
        return std::nullopt;
    }
    // Later blocks on the same page are ignored.
    const std::string block = groupText(html, *blockMatch, 1);
    std::vector<OrderPair> pairs;
    for (const Match& pair : searchAll(Pattern::orderPair, block)) {
        pairs.push_back({groupText(block, pair, 1), groupText(block, pair, 2)});
    }
    return pairs;
}

} // namespace quelbrin
