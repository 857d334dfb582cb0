// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/lastdayguard.h"

#include <gtest/gtest.h>

namespace quelbrin {
namespace {

// Every DateTime here counts days in its value, so closingIn adds hoursLeft / 24.0 to it and the
// hour-ago read subtracts 1.0 / 24.0.
const DateTime now = makeDateTime(2026, 12, 13, 20, 0);
const std::string shop = "1753820471";

// An order of shop whose window closes hoursLeft from now, its deal time read an hour ago.
GuardCandidate closingIn(const std::string& order, double hoursLeft) {
    GuardCandidate c;
    c.order = order;
    c.sellerId = shop;
    // The deal time is placed 15 days before the close: with hoursLeft 3 it is now minus 15 days
    // plus 3 hours, so the window ends 3 hours after now and a negative hoursLeft gives a window
    // already shut.
    c.dealTime = DateTime{now.value - 15.0 + hoursLeft / 24.0};
    // An hour-old reading is recent enough to act on, so these candidates go to rate and never to
    // lookFirst.
    c.dealTimeReadAt = DateTime{now.value - 1.0 / 24.0};
    return c;
}

TEST(LastDayGuard, PicksOnlyWhatClosesWithinTheChosenHoursMostUrgentFirst) {
    struct Case {
        int hours;
        std::vector<std::string> rate;
    };
    // The input is out of urgency order on purpose: rate must come back sorted by hours left (3,
    // 5, 11, 13), and "gone", half an hour past its close, must never be picked.
    const std::vector<GuardCandidate> orders{closingIn("h30", 30), closingIn("h13", 13),
                                             closingIn("h11", 11), closingIn("h3", 3),
                                             closingIn("h5", 5),   closingIn("gone", -0.5)};
    // 6 keeps h3 and h5, 12 adds h11, and 24 adds h13; h30 stays out under every setting.
    for (const Case& c :
         {Case{6, {"h3", "h5"}}, Case{12, {"h3", "h5", "h11"}}, Case{24, {"h3", "h5", "h11", "h13"}},
          // Not one of the seller's choices: the default, 12.
          Case{48, {"h3", "h5", "h11"}}, Case{0, {"h3", "h5", "h11"}}}) {
        const GuardChoice choice = chooseForGuard(orders, shop, c.hours, now);
        EXPECT_EQ(choice.rate, c.rate) << c.hours;
        EXPECT_TRUE(choice.lookFirst.empty()) << c.hours;
    }
}

// Each candidate is offered alone with 12 hours, and it would be picked on its hours, so only the
// one changed field can keep it out of both lists.
TEST(LastDayGuard, LeavesWhatTheSellerOrTheMarketplaceHasNotCleared) {
    struct Case {
        const char* why;
        GuardCandidate candidate;
    };
    GuardCandidate excluded = closingIn("o", 3);
    excluded.excluded = true;
    GuardCandidate unconfirmed = closingIn("o", 3);
    unconfirmed.unconfirmed = true;
    GuardCandidate tried = closingIn("o", 3);
    tried.triedByGuard = true;
    GuardCandidate otherShop = closingIn("o", 3);
    otherShop.sellerId = "2002";
    GuardCandidate unread = closingIn("o", 3);
    // minDateTime stands for a deal time never read, which gives no close to count from.
    unread.dealTime = minDateTime;
    for (const Case& c : {Case{"excluded", excluded}, Case{"unconfirmed", unconfirmed}, Case{"tried", tried},
                          Case{"another shop's", otherShop}, Case{"deal time unread", unread},
                          Case{"closed", closingIn("o", -0.01)}}) {
        const GuardChoice choice = chooseForGuard({c.candidate}, shop, 12, now);
        EXPECT_TRUE(choice.rate.empty()) << c.why;
        EXPECT_TRUE(choice.lookFirst.empty()) << c.why;
    }
}

// lookFirst holds orders whose deal-time reading is too old to act on; a reading 23 hours old
// still counts, while a day and a half old or never read does not.
TEST(LastDayGuard, AStaleDealTimeIsReadAgainBeforeItIsActedOn) {
    GuardCandidate stale = closingIn("stale", 4);
    stale.dealTimeReadAt = DateTime{now.value - 1.5};
    GuardCandidate unknown = closingIn("unknown", 5);
    unknown.dealTimeReadAt = minDateTime;
    GuardCandidate dayOld = closingIn("withinday", 6);
    dayOld.dealTimeReadAt = DateTime{now.value - 23.0 / 24.0};
    const GuardChoice choice = chooseForGuard({stale, unknown, dayOld, closingIn("fresh", 7)}, shop, 12, now);
    EXPECT_EQ(choice.rate, (std::vector<std::string>{"withinday", "fresh"}));
    EXPECT_EQ(choice.lookFirst, (std::vector<std::string>{"stale", "unknown"}));
}

TEST(LastDayGuard, NoticeNamesTheShopAndTheHours) {
    // The 7 in the second call is not one of the seller's choices, so the notice shows the default
    // 12, as chooseForGuard uses it.
    EXPECT_EQ(guardRatedNotice(3, "晨光小铺", 12), "已自动好评3单（店铺“晨光小铺”，剩余不足12小时）");
    EXPECT_EQ(guardRatedNotice(1, "店", 7), "已自动好评1单（店铺“店”，剩余不足12小时）");
}

} // namespace
} // namespace quelbrin
