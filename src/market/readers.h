// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelbrin {

struct SellerIdentity {
    std::string avatarPath; // the image source less its leading "//"
    std::string nick;
    std::string id;
};

struct OrderPair {
    std::string orderNumber;
    std::string buyerNick;
};

// Everything after the first "://"; empty when there is none.
std::string stripScheme(std::string_view address);
std::optional<std::string> readPageTitle(std::string_view html);
std::optional<SellerIdentity> readSellerIdentity(std::string_view accountPage);
std::optional<std::string> readDealTime(std::string_view detailPage);
// The pairs of the first order block, in page order; nullopt when the page has no order block.
std::optional<std::vector<OrderPair>> readOrderPairs(std::string_view html);

} // namespace quelbrin
