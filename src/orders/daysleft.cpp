// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/daysleft.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quelbrin {

std::string formatDaysLeft(DateTime dealTime, DateTime now) {
    // A deal time that did not read would show as some seven hundred thousand days overdue.
    if (compareDateTime(dealTime, minDateTime) == 0) {
        return {};
    }
    return formatDaysLeftFigure(daysLeftFigure(dealTime, now));
}

double daysLeftFigure(DateTime dealTime, DateTime now) {
    return ratingWindowDays - daysBetween(now, dealTime);
}

std::string formatDaysLeftFigure(double v) {
    // Tenths, halves away from zero; the nudge lets 1.4999999999999998 round up as 1.5 does.
    std::int64_t tenths = 0;
    if (v != 0.0) {
        const double m = std::fabs(v) * 10 + 1e-12;
        const double whole = std::floor(m);
        tenths = static_cast<std::int64_t>(whole) + (m - whole >= 0.5 ? 1 : 0);
    }
    std::string text = v < 0 && tenths != 0 ? "-" : "";
    text += std::to_string(tenths / 10);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    text += "天";
    return text;
}

Urgency urgencyOf(double daysLeft) {
    if (daysLeft <= 0.0) {
        return Urgency::past;
    }
    if (daysLeft < 1.0) {
        return Urgency::urgent;
    }
    return daysLeft < 3.0 ? Urgency::soon : Urgency::none;
}

} // namespace quelbrin
