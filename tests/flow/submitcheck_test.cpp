// SPDX-License-Identifier: GPL-3.0-or-later
// The check just before a rating form is submitted: what the seller said since the batch was
// planned, and the guard's own conditions, hold at that moment.
#include "flow/submitcheck.h"

#include <gtest/gtest.h>

namespace quelbrin {
namespace {

// This is the fixed clock for every case. The default readAt of 09:00 that day is three hours
// before it.
const DateTime now = makeDateTime(2024, 5, 20, 12, 0, 0);

// The defaults pass every guard condition: guard on, a 12-hour window, not excluded, and the deal
// time read three hours before now.
SubmitCheck::Guard guard(bool on = true, int hours = 12, bool excluded = false,
                         DateTime readAt = makeDateTime(2024, 5, 20, 9, 0, 0)) {
    SubmitCheck::Guard g;
    g.on = on;
    g.hours = hours;
    g.excluded = excluded;
    g.dealTimeReadAt = readAt;
    return g;
}

// The defaults describe an order that is still listed and confirmed, with no guard conditions
// attached.
SubmitCheck check(std::optional<double> daysLeft, std::optional<SubmitCheck::Guard> g = std::nullopt,
                  bool listed = true, bool unconfirmed = false) {
    SubmitCheck c;
    c.listed = listed;
    c.unconfirmed = unconfirmed;
    c.daysLeft = daysLeft;
    c.guard = g;
    return c;
}

TEST(SubmitCheck, HoldsBackWhatNoLongerHolds) {
    struct Case {
        const char* name;
        SubmitCheck check;
        Hold hold;
    };
    // The checks take precedence in this order: unlisted gives gone, then unconfirmed, then a
    // negative daysLeft gives expired, then guardOff before excluded. With 12 hours, the guard
    // acts only above 0 and within half a day: 0.3 passes, while 0.6 and 0.0 are notDue. 24 hours
    // admits 0.6. The unoffered 7 still holds back 0.6. A read on 5-19 at 11:00 is 25 hours old,
    // which is stale.
    const Case cases[] = {
        {"sellersOpenOrder", check(3.5), Hold::none},
        {"sellersOrderWithoutADealTime", check(std::nullopt), Hold::none},
        {"leftItsList", check(3.5, std::nullopt, false), Hold::gone},
        {"unconfirmed", check(3.5, std::nullopt, true, true), Hold::unconfirmed},
        {"windowClosed", check(-0.01), Hold::expired},
        {"guardsDueOrder", check(0.3, guard()), Hold::none},
        {"guardSwitchedOff", check(0.3, guard(false)), Hold::guardOff},
        {"guardOffBeatsExcluded", check(0.3, guard(false, 12, true)), Hold::guardOff},
        {"markedNotToRate", check(0.3, guard(true, 12, true)), Hold::excluded},
        {"outsideTheHours", check(0.6, guard(true, 12)), Hold::notDue},
        {"insideLongerHours", check(0.6, guard(true, 24)), Hold::none},
        {"hoursNotOfferedGiveTheDefault", check(0.6, guard(true, 7)), Hold::notDue},
        {"guardWithoutADealTime", check(std::nullopt, guard()), Hold::notDue},
        {"guardWindowClosed", check(-0.2, guard()), Hold::expired},
        {"guardAtTheVeryEnd", check(0.0, guard()), Hold::notDue},
        {"readMoreThanADayAgo", check(0.3, guard(true, 12, false, makeDateTime(2024, 5, 19, 11, 0, 0))),
         Hold::stale},
        {"neverRead", check(0.3, guard(true, 12, false, minDateTime)), Hold::stale},
        {"guardsUnconfirmed", check(0.3, guard(), true, true), Hold::unconfirmed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkBeforeSubmit(c.check, now), c.hold) << c.name;
}

TEST(SubmitCheck, EveryHoldThatLeavesAnOrderListedHasWords) {
    // Hold::none and Hold::gone are left out: only holds that keep an order listed must have
    // words.
    for (const Hold hold :
         {Hold::unconfirmed, Hold::expired, Hold::guardOff, Hold::excluded, Hold::notDue, Hold::stale})
        EXPECT_FALSE(holdText(hold).empty()) << static_cast<int>(hold);
    EXPECT_EQ(holdText(Hold::excluded), "已改为不自动评价");
}

} // namespace
} // namespace quelbrin
