// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated shop: its seller, its orders and what has been rated. Deterministic from a seed.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace marketsim {

enum class OrderKind { bothUnrated, buyerRated, sellerRated };

// One item of an order; an order of several items is rated item by item, in one form.
struct OrderItem {
    std::string title;
    std::string ratingResult; // as the order's, for this item
    std::string ratingComment;
};

struct Order {
    std::string number;
    OrderKind kind = OrderKind::bothUnrated;
    std::string buyerNick;
    long long offsetSeconds = 0; // deal time = reset time minus this
    std::string dealTime;        // the marketplace's clock (UTC+8), "YYYY-MM-DD HH:MM:SS"
    bool hasDealTime = true;     // false: the detail page lacks the confirm-time element
    bool rated = false;          // by the seller
    // How the seller rated it: "good", "neutral" or "bad" (empty for a scenario's own rating), the
    // comment as it arrived, when, and through "form" (the rating form) or "elsewhere".
    std::string ratingResult;
    std::string ratingComment;
    std::string ratedAt;
    std::string ratedThrough;
    std::string itemTitle; // the first item's
    int priceCents = 0;
    std::vector<OrderItem> items; // one at least; the first is itemTitle
};

struct ScenarioCounts {
    std::uint64_t seed = 1;
    int bothUnrated = 37;
    int buyerRated = 18;
    int sellerRated = 4;
    int noDealTime = 3;
    // Listed orders inside their rating window that hold two or three items, each rated on its own
    // (the demo meets some; tests ask for them).
    int severalItems = 6;
};

inline constexpr long long ratingWindowSeconds = 15LL * 86400;

const char* kindName(OrderKind kind);
// The marketplace prints times in China Standard Time, UTC+8 all year, whatever zone it runs in.
inline constexpr std::time_t marketUtcOffsetSeconds = std::time_t{8} * 3600;
std::string formatMarketTime(std::time_t t);

// Orders of a scenario, newest deal first; times are read from the clock at now.
std::vector<Order> makeOrders(const ScenarioCounts& counts, std::time_t now);

// The seed of the account at index (0 for the first) in a market reset with seed: the first keeps it,
// so its orders do not change when accounts are added; the others get orders of their own.
std::uint64_t accountSeed(std::uint64_t seed, int index);

// An order a test adds after the reset, its deal offsetSeconds before resetTime; draw picks its
// buyer and item.
Order addedOrder(std::string number, OrderKind kind, long long offsetSeconds, std::time_t resetTime,
                 std::uint64_t draw);
// The offset from resetTime that leaves secondsLeft of the rating window open at now.
long long offsetForTimeLeft(long long secondsLeft, std::time_t resetTime, std::time_t now);

} // namespace marketsim
