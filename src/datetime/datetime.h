// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

namespace quelbrin {

// A wall-clock reading as a day count from 1899-12-30 00:00:00; the fraction is the time of day.
// Before day 0 the time of day is a positive fraction subtracted from the day (-1.25 = 1899-12-29 06:00).
struct DateTime {
    double value = 0.0;
};

inline constexpr DateTime minDateTime{-657434.0}; // 0100-01-01 00:00:00
inline constexpr DateTime maxDateTime{2958465.0}; // 9999-12-31 00:00:00

// Never fails: text that does not read as a date gives minDateTime.
DateTime parseDateTime(std::string_view text);
// The value of a civil date and time; the fields are taken as valid.
DateTime makeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// 1 if a is later, -1 if earlier, 0 if equal (after clamping into [minDateTime, maxDateTime]).
int compareDateTime(DateTime a, DateTime b);
// A number that orders date-times as compareDateTime does, for comparing one value many times.
double comparisonKey(DateTime value);
// a minus b in fractional days; positive when a is later.
double daysBetween(DateTime a, DateTime b);

} // namespace quelbrin
