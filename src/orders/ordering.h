// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "datetime/datetime.h"

#include <string>
#include <string_view>
#include <vector>

namespace quelbrin {

class OrderRows;

// compareDateTime of the two texts read as date-times; unreadable texts read as minDateTime.
int compareDealTimeTexts(std::string_view a, std::string_view b);
// Stable sort by the date-time read from keyColumn, earliest first; unreadable dates on top.
// Each row's date is read once per sort.
void sortByDealTime(OrderRows& list, int keyColumn);
// Writes the days-left cell of row from its deal-time cell: the text and the figure behind it.
// A deal time that does not read gives the empty text and no figure.
void writeDaysLeft(OrderRows& list, int row, DateTime now);
// Rewrites the days-left column of every row from its deal-time column; nothing else changes.
void refreshDaysLeft(OrderRows& list, DateTime now);

struct OpenOrderCounts {
    int open = 0;        // rating window not closed at the time asked, or deal time unknown
    int closingSoon = 0; // of those, the ones whose window closes within 24 hours
};
// Counted from each row's deal-time cell at now, with the thresholds of the urgency colours.
OpenOrderCounts countOpenOrders(const OrderRows& list, DateTime now);
// The same over deal-time texts, as the store keeps them for a shop not on screen.
OpenOrderCounts countOpenDeals(const std::vector<std::string>& dealTimeTexts, DateTime now);

} // namespace quelbrin
