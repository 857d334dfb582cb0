// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quelbrin {

class OrderRows;

inline constexpr int ordersPerPage = 15;

// Merges one sold-orders result page into list: each order not yet listed goes in at the top with
// its buyer's nick. processEvents runs between lookups, so the list may change in the meantime.
// Returns true when this was the last page (no order block, or fewer than ordersPerPage orders).
// The page's order numbers are added to listed when it is given.
bool mergeOrderListPage(std::string_view html, OrderRows& list, const std::function<void()>& processEvents,
                        std::vector<std::string>* listed = nullptr);

} // namespace quelbrin
