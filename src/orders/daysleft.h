#pragma once
#include "datetime/datetime.h"

#include <string>

namespace quelbrin {

inline constexpr int ratingWindowDays = 15;

// Days left of the rating window at `now`, one decimal, halves away from zero, followed by "天".
// A deal time that did not read (minDateTime) gives the empty text.
std::string formatDaysLeft(DateTime dealTime, DateTime now);

} // namespace quelbrin
