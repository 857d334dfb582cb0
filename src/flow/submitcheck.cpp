// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/submitcheck.h"

#include "flow/lastdayguard.h"

namespace quelbrin {

Hold checkBeforeSubmit(const SubmitCheck& check, DateTime now) {
    if (!check.listed)
        return Hold::gone;
    if (check.unconfirmed)
        return Hold::unconfirmed;
    if (check.daysLeft && *check.daysLeft < 0)
        return Hold::expired;
    if (!check.guard)
        return Hold::none;
    const SubmitCheck::Guard& guard = *check.guard;
    if (!guard.on)
        return Hold::guardOff;
    if (guard.excluded)
        return Hold::excluded;
    const double window = guardHoursOrDefault(guard.hours) / 24.0;
    if (!check.daysLeft || *check.daysLeft <= 0 || *check.daysLeft >= window)
        return Hold::notDue;
    const bool known = compareDateTime(guard.dealTimeReadAt, minDateTime) != 0;
    if (!known || daysBetween(now, guard.dealTimeReadAt) > guardDealTimeFreshDays)
        return Hold::stale;
    return Hold::none;
}

std::string holdText(Hold hold) {
    switch (hold) {
    case Hold::none:
    case Hold::gone:
        return {};
    case Hold::unconfirmed:
        return "评价结果未确认";
    case Hold::expired:
        return "已过评价期限";
    case Hold::guardOff:
        return "临期自动好评已关闭";
    case Hold::excluded:
        return "已改为不自动评价";
    case Hold::notDue:
        return "已不在临期自动好评时限内";
    case Hold::stale:
        return "成交时间超过一天未核对";
    }
    return {};
}

} // namespace quelbrin
