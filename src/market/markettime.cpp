// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/markettime.h"

namespace quelbrin {

DateTime marketTimeAt(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    const sys_seconds market = floor<seconds>(instant) + marketUtcOffset;
    const sys_days day = floor<days>(market);
    const year_month_day date(day);
    const hh_mm_ss time(market - day);
    return makeDateTime(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                        static_cast<int>(static_cast<unsigned>(date.day())),
                        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count()));
}

DateTime marketNow() {
    return marketTimeAt(std::chrono::system_clock::now());
}

} // namespace quelbrin
