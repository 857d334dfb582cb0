// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Orders entering the last day of their rating window, each told to the seller once.
#include "datetime/datetime.h"
#include "flow/flowstate.h"

#include <map>
#include <string>
#include <vector>

namespace quelbrin {

// Under this many days left an order is in its last day.
inline constexpr double lastDay = 1.0;

class OrderRows;

// Remembers where orders not seen before stand, without announcing them: a run lists many orders
// at once, and those already in their last day are marked in the list itself.
void noteLastDayBaseline(FlowState& state, const OrderRows& list, DateTime now);

// The orders of list that were seen with a day or more left and now have less, not announced
// before; each is remembered as announced. Orders not seen before only join the baseline.
std::vector<std::string> ordersEnteringLastDay(FlowState& state, const OrderRows& list, DateTime now);

// After a run nobody watched: the orders of list under a day now that were not under a day in
// before (the baseline as it stood when the run began), orders first seen by the run included; each
// is remembered as announced. Orders first seen with their window closed are left out.
std::vector<std::string> ordersEnteringLastDaySince(FlowState& state,
                                                    const std::map<std::string, bool>& before,
                                                    const OrderRows& list, DateTime now);

// The notification for those orders: a title and a text with their count and the first number.
std::pair<std::string, std::string> lastDayNotice(const std::vector<std::string>& orders);

} // namespace quelbrin
