// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marketplace's own wall clock, which every deal time it prints is read against.
#include "datetime/datetime.h"

#include <chrono>

namespace quelbrin {

// Deal times are printed in China Standard Time, which keeps no daylight saving all year.
inline constexpr std::chrono::seconds marketUtcOffset = std::chrono::hours(8);

// The marketplace's wall-clock reading at an instant, to the whole second.
DateTime marketTimeAt(std::chrono::system_clock::time_point instant);
// The marketplace's wall clock now, from the system's UTC clock: the machine's zone and TZ play no part.
DateTime marketNow();

} // namespace quelbrin
