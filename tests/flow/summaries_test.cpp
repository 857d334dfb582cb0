// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "flow/summaries.h"

#include <gtest/gtest.h>

namespace quelbrin::testing {
namespace {

TEST(ListSummary, TextNamesBothListsWithTheirCounts) {
    EXPECT_EQ(listSummaryText({37, 3}, {5, 0}),
              "双方未评价 37 单，24小时内到期 3 单；对方已评价 5 单，24小时内到期 0 单");
}

// The rig's clock stands at 2024-05-20 12:00:00; a deal at 2024-05-05 12:00:00 closes then.
struct SummaryRig : Rig {
    void add(OrderRowTable& list, const std::string& order, const std::string& deal) {
        const int row = list.insertOrder(0, order);
        list.setCellText(row, dealTimeColumn, deal);
    }
    SummaryRig() {
        add(bothList, "closing-in-6h", "2024-05-05 18:00:00");
        add(bothList, "closed-1h-ago", "2024-05-05 11:00:00");
        add(bothList, "five-days", "2024-05-10 12:00:00");
        add(bothList, "unknown", "");
        add(buyerList, "closing-in-18h", "2024-05-06 06:00:00");
        add(buyerList, "two-days", "2024-05-07 12:00:00");
    }
};

TEST(ListSummary, EachMinuteRefreshShowsTheCountsAtTheFlowsClock) {
    SummaryRig rig;
    rig.flow.onDaysLeftTick();
    ASSERT_EQ(rig.controls.summaries.size(), 1u);
    EXPECT_EQ(rig.controls.summaries.back(), listSummaryText({3, 1}, {2, 1}));

    // Half a day later the 6-hour order has closed and the 2-day one is not yet within a day.
    rig.now = DateTime{rig.now.value + 0.5};
    rig.flow.onDaysLeftTick();
    ASSERT_EQ(rig.controls.summaries.size(), 2u);
    EXPECT_EQ(rig.controls.summaries.back(), listSummaryText({2, 0}, {2, 1}));
    // The counts have a place of their own; the messages are left alone.
    EXPECT_TRUE(rig.controls.statusTexts.empty());
}

TEST(ListSummary, ShownOnRequestForTheListsGiven) {
    SummaryRig rig;
    showListSummaries(FlowContext{rig.browser, rig.controls, rig.pump, rig.pages, rig.state,
                                  [] { return makeDateTime(2024, 5, 1, 0, 0, 0); }},
                      rig.buyerList, rig.bothList);
    ASSERT_EQ(rig.controls.summaries.size(), 1u);
    // On 1 May every dated order still has days to go; the lists arrive in the order passed.
    EXPECT_EQ(rig.controls.summaries.back(), listSummaryText({2, 0}, {4, 0}));
}

} // namespace
} // namespace quelbrin::testing
