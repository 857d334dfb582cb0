// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/daysleft.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {
namespace {

const DateTime deal = parseDateTime("2015-09-20 12:00:00");

struct DaysLeftCase {
    double daysSinceDeal;
    const char* expected;
};

class FormatDaysLeftCases : public testing::TestWithParam<DaysLeftCase> {};

TEST_P(FormatDaysLeftCases, RoundsToTenthsHalvesAwayFromZero) {
    const DateTime now{deal.value + GetParam().daysSinceDeal};
    EXPECT_EQ(formatDaysLeft(deal, now), GetParam().expected) << GetParam().daysSinceDeal;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatDaysLeftCases,
                         testing::Values(DaysLeftCase{0, "15.0天"}, DaysLeftCase{5.25, "9.8天"},
                                         DaysLeftCase{10.04, "5.0天"}, DaysLeftCase{14.95, "0.1天"},
                                         DaysLeftCase{14.96, "0.0天"}, DaysLeftCase{15, "0.0天"},
                                         DaysLeftCase{15.96, "-1.0天"}, DaysLeftCase{20, "-5.0天"},
                                         DaysLeftCase{15.04, "0.0天"}, // -0.04 rounds to zero, shown unsigned
                                         DaysLeftCase{15.05, "-0.1天"}, // a negative half goes away from zero
                                         DaysLeftCase{-5, "20.0天"}, DaysLeftCase{100.5, "-85.5天"}));

TEST(FormatDaysLeft, AHairBelowAHalfRoundsUp) {
    // 15 - 13.55 is 1.4499999999999993 in doubles; the nudge takes it up as 1.45 would go.
    EXPECT_EQ(formatDaysLeft(DateTime{0.0}, DateTime{13.55}), "1.5天");
    EXPECT_EQ(formatDaysLeft(DateTime{0.0}, DateTime{13.45}), "1.6天");
}

TEST(FormatDaysLeft, WholeSecondsOnTheMarketplaceForm) {
    EXPECT_EQ(formatDaysLeft(parseDateTime("2015-09-20 12:34:56"), parseDateTime("2015-09-25 18:34:56")),
              "9.8天");
    EXPECT_EQ(formatDaysLeft(parseDateTime("2015-09-20 12:34:56"), parseDateTime("2015-10-05 12:34:56")),
              "0.0天");
}

TEST(FormatDaysLeft, UnreadDealTimeGivesEmptyText) {
    EXPECT_EQ(formatDaysLeft(parseDateTime(""), parseDateTime("2015-09-20")), "");
    EXPECT_EQ(formatDaysLeft(parseDateTime("not a date"), parseDateTime("2015-09-20 12:00:00")), "");
    EXPECT_EQ(formatDaysLeft(minDateTime, parseDateTime("2015-09-20")), "");
}

struct UrgencyCase {
    const char* name;
    double daysLeft;
    Urgency expected;
};

class UrgencyCases : public testing::TestWithParam<UrgencyCase> {};

TEST_P(UrgencyCases, JudgedOnTheUnroundedFigure) {
    EXPECT_EQ(urgencyOf(GetParam().daysLeft), GetParam().expected) << GetParam().daysLeft;
}

std::string urgencyCaseName(const testing::TestParamInfo<UrgencyCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, UrgencyCases,
                         testing::Values(UrgencyCase{"longPast", -3.0, Urgency::past},
                                         UrgencyCase{"closedNow", 0.0, Urgency::past},
                                         UrgencyCase{"aMinuteLeft", 0.0007, Urgency::urgent},
                                         UrgencyCase{"underADay", 0.99, Urgency::urgent},
                                         UrgencyCase{"aDay", 1.0, Urgency::soon},
                                         UrgencyCase{"underThreeDays", 2.99, Urgency::soon},
                                         UrgencyCase{"threeDays", 3.0, Urgency::none},
                                         UrgencyCase{"fullWindow", 15.0, Urgency::none}),
                         urgencyCaseName);

TEST(DaysLeftFigure, IsWhatTheTextIsFormattedFrom) {
    for (const double since : {0.0, 5.25, 14.95, 14.96, 15.04, 15.05, 20.0}) {
        const DateTime now{deal.value + since};
        EXPECT_NEAR(daysLeftFigure(deal, now), ratingWindowDays - since, 1e-6);
        EXPECT_EQ(formatDaysLeftFigure(daysLeftFigure(deal, now)), formatDaysLeft(deal, now)) << since;
    }
}

} // namespace
} // namespace quelbrin
