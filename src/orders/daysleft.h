// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "datetime/datetime.h"

#include <string>

namespace quelbrin {

inline constexpr int ratingWindowDays = 15;

// Days left of the rating window at `now`, one decimal, halves away from zero, followed by "天".
// A deal time that did not read (minDateTime) gives the empty text.
std::string formatDaysLeft(DateTime dealTime, DateTime now);

// The figure behind the days-left text: ratingWindowDays minus the fractional days since dealTime.
double daysLeftFigure(DateTime dealTime, DateTime now);
// A figure as the days-left text shows it: one decimal, halves away from zero, then "天".
std::string formatDaysLeftFigure(double days);

// How close a row's rating window is to closing, judged on the unrounded figure.
enum class Urgency { none, soon, urgent, past };
// past: 0 or less; urgent: under 1 day; soon: under 3 days; none otherwise.
Urgency urgencyOf(double daysLeft);

} // namespace quelbrin
