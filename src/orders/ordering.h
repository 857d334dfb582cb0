#pragma once
#include "datetime/datetime.h"

#include <string_view>

namespace quelbrin {

class OrderRows;

// compareDateTime of the two texts read as date-times; unreadable texts read as minDateTime.
int compareDealTimeTexts(std::string_view a, std::string_view b);
// Stable sort by the date-time read from keyColumn, earliest first; unreadable dates on top.
void sortByDealTime(OrderRows& list, int keyColumn);
// Rewrites the days-left column of every row from its deal-time column; nothing else changes.
void refreshDaysLeft(OrderRows& list, DateTime now);

} // namespace quelbrin
