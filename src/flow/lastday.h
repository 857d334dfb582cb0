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

// Remembers where orders not seen before stand, without announcing them: a run the seller watched
// lists many orders at once, and those already in their last day are marked in the list itself.
void noteLastDayBaseline(FlowState& state, const OrderRows& list, DateTime now);

// At start, from the lists and the notices given that the store kept: an order that reached its
// last day while the program was closed, not told before and still open, counts as not yet there,
// so the next look tells it; every other one counts as already seen.
void noteLastDayAtStart(FlowState& state, const OrderRows& list, DateTime now);

// Whether the seller saw the orders of a list arrive (a button run, the minute's refresh) or
// nobody did (a scheduled run).
enum class NewOrders { seen, unseen };

// The one decision of which orders of list enter their last day now: under a day left now, not
// under a day at the last look (lastLook, order -> under a day then), and never announced before.
// An order with no last look enters only when it arrived unseen and its window is still open.
// Each order returned is remembered as announced; every order's standing becomes the last look.
std::vector<std::string> ordersEnteringLastDay(FlowState& state, const std::map<std::string, bool>& lastLook,
                                               const OrderRows& list, DateTime now, NewOrders arrived);

// The notification for those orders: a title and a text with their count and the first number.
std::pair<std::string, std::string> lastDayNotice(const std::vector<std::string>& orders);

} // namespace quelbrin
