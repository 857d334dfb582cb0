// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/lastdayguard.h"

#include "orders/daysleft.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quelbrin {

int guardHoursOrDefault(int hours) {
    const bool offered = std::find(std::begin(guardHourChoices), std::end(guardHourChoices), hours) !=
                         std::end(guardHourChoices);
    // A value outside guardHourChoices falls back to the default. For example, 8 gives 12 and 24
    // stays 24.
    return offered ? hours : defaultGuardHours;
}

GuardChoice chooseForGuard(const std::vector<GuardCandidate>& candidates, const std::string& sellerId,
                           int hours, DateTime now) {
    // The window is in days to match daysLeftFigure. For example, 6 hours gives 0.25 days.
    const double window = guardHoursOrDefault(hours) / 24.0;
    std::vector<std::pair<double, const GuardCandidate*>> due;
    for (const GuardCandidate& c : candidates) {
        if (c.sellerId != sellerId || c.excluded || c.unconfirmed || c.triedByGuard ||
            compareDateTime(c.dealTime, minDateTime) == 0)
            continue;
        const double left = daysLeftFigure(c.dealTime, now);
        // A closed window is refused by the marketplace; the seller sees it in grey.
        if (left > 0 && left < window)
            due.emplace_back(left, &c);
    }
    // Sorted by days left, smallest first. The stable sort keeps the candidates' given order among
    // ties.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    GuardChoice choice;
    for (const auto& [left, c] : due) {
        const bool known = compareDateTime(c->dealTimeReadAt, minDateTime) != 0;
        // A read time of minDateTime means it is unknown, and such an order always goes to
        // lookFirst. Otherwise the read time must be within guardDealTimeFreshDays of now.
        const bool fresh = known && daysBetween(now, c->dealTimeReadAt) <= guardDealTimeFreshDays;
        (fresh ? choice.rate : choice.lookFirst).push_back(c->order);
    }
    return choice;
}

std::string guardRatedNotice(std::size_t count, const std::string& nick, int hours) {
    // The hours pass through the same fallback, so the notice names the window chooseForGuard
    // actually used.
    return "已自动好评" + std::to_string(count) + "单（店铺“" + nick + "”，剩余不足" +
           std::to_string(guardHoursOrDefault(hours)) + "小时）";
}

} // namespace quelbrin
