// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/ordering.h"

#include "orders/ordertable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quelbrin {
namespace {

// Rows named by order number, each with its deal-time text.
OrderRowTable tableOf(const std::vector<std::pair<std::string, std::string>>& rows) {
    OrderRowTable table;
    for (const auto& [order, deal] : rows) {
        const int row = table.insertOrder(table.rowCount(), order);
        table.setCellText(row, dealTimeColumn, deal);
    }
    return table;
}

std::vector<std::string> orderNumbers(const OrderRowTable& table) {
    std::vector<std::string> out;
    for (const OrderRow& row : table.rows()) {
        out.push_back(row.orderNumber);
    }
    return out;
}

TEST(SortByDealTime, EarliestFirstByValueNotText) {
    OrderRowTable table = tableOf({{"late", "2015-09-21 00:00:00"},
                                   {"second", "2015-09-20 12:34:57"},
                                   {"first", "2015/9/20 12:34:56"},
                                   {"full-width", "２０１５－０９－１９"}});
    sortByDealTime(table, dealTimeColumn);
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"full-width", "first", "second", "late"}));
}

TEST(SortByDealTime, UndatedRowsGoOnTopInTheirOrderAndTiesKeepTheirs) {
    OrderRowTable table = tableOf({{"d1", "2015-09-20"},
                                   {"e1", ""},
                                   {"d2", "2015-09-20 00:00:00"},
                                   {"bad", "yesterday"},
                                   {"d0", "2015-09-19"},
                                   {"e2", ""}});
    const std::vector<std::string> expected{"e1", "bad", "e2", "d0", "d1", "d2"};
    for (int round = 0; round < 3; ++round) {
        sortByDealTime(table, dealTimeColumn);
        EXPECT_EQ(orderNumbers(table), expected) << "round " << round;
    }
}

TEST(SortByDealTime, KeepsCellsAndLeavesOtherColumnsAlone) {
    OrderRowTable table = tableOf({{"b", "2015-09-21"}, {"a", "2015-09-20"}});
    table.setCellText(0, buyerAccountColumn, "buyer-b");
    table.setCellText(0, daysLeftColumn, "1.0天");
    sortByDealTime(table, dealTimeColumn);
    EXPECT_EQ(table.cellText(1, orderNumberColumn), "b");
    EXPECT_EQ(table.cellText(1, buyerAccountColumn), "buyer-b");
    EXPECT_EQ(table.cellText(1, dealTimeColumn), "2015-09-21");
    EXPECT_EQ(table.cellText(1, daysLeftColumn), "1.0天");
}

TEST(SortByDealTime, SortsByTheGivenKeyColumn) {
    OrderRowTable table = tableOf({{"x", ""}, {"y", ""}});
    table.setCellText(0, buyerAccountColumn, "2015-09-21");
    table.setCellText(1, buyerAccountColumn, "2015-09-20");
    sortByDealTime(table, buyerAccountColumn);
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"y", "x"}));
}

TEST(SortByDealTime, RowValuesReferToTheKeysAndZeroToAnEmptyOne) {
    OrderRowTable table = tableOf({{"a", "2015-09-21"}, {"b", ""}, {"c", "2015-09-20"}});
    sortByDealTime(table, dealTimeColumn);
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(table.rows()[0].rowValue, 0);
    EXPECT_EQ(table.rows()[1].rowValue, 3);
    EXPECT_EQ(table.rows()[2].rowValue, 1);
}

struct CompareTextsCase {
    const char* a;
    const char* b;
    int expected;
};

class CompareDealTimeTextsCases : public testing::TestWithParam<CompareTextsCase> {};

TEST_P(CompareDealTimeTextsCases, ComparesReadValues) {
    EXPECT_EQ(compareDealTimeTexts(GetParam().a, GetParam().b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CompareDealTimeTextsCases,
                         testing::Values(CompareTextsCase{"2015/9/20 12:34:56", "2015-09-20 12:34:57", -1},
                                         CompareTextsCase{"2015年9月20日", "2015-09-20", 0},
                                         CompareTextsCase{"", "garbage", 0},
                                         CompareTextsCase{"", "2015-09-20", -1},
                                         CompareTextsCase{"2015-09-21", "2015-09-20 23:59:59", 1}));

TEST(RefreshDaysLeft, RewritesOnlyTheDaysLeftColumn) {
    OrderRowTable table = tableOf(
        {{"late", "2015-09-25 12:00:00"}, {"none", ""}, {"early", "2015-09-20 12:00:00"}, {"bad", "x"}});
    table.setCellText(1, daysLeftColumn, "stale");
    table.setCellText(0, buyerAccountColumn, "buyer");
    refreshDaysLeft(table, parseDateTime("2015-09-25 18:00:00"));
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"late", "none", "early", "bad"}));
    EXPECT_EQ(table.cellText(0, daysLeftColumn), "14.8天");
    EXPECT_EQ(table.cellText(1, daysLeftColumn), "");
    EXPECT_EQ(table.cellText(2, daysLeftColumn), "9.8天");
    EXPECT_EQ(table.cellText(3, daysLeftColumn), "");
    EXPECT_EQ(table.cellText(0, buyerAccountColumn), "buyer");
    EXPECT_EQ(table.cellText(0, dealTimeColumn), "2015-09-25 12:00:00");
}

// A table that counts how often each cell is read, to show how often a sort reads its keys.
class CountingTable : public OrderRowTable {
public:
    mutable int keyReads = 0;
    std::string cellText(int row, int column) const override {
        keyReads += column == dealTimeColumn ? 1 : 0;
        return OrderRowTable::cellText(row, column);
    }
};

TEST(SortByDealTime, ReadsEachKeyOnceAndKeepsTheOrder) {
    CountingTable table;
    const std::vector<std::pair<std::string, std::string>> rows{
        {"d3", "2015-09-23"},  {"e1", ""}, {"d1", "2015/9/21"},    {"bad", "later"}, {"d2", "2015-09-22"},
        {"d1b", "2015-09-21"}, {"e2", ""}, {"d0", "2015年9月20日"}};
    for (const auto& [order, deal] : rows) {
        const int row = table.insertOrder(table.rowCount(), order);
        table.setCellText(row, dealTimeColumn, deal);
    }
    sortByDealTime(table, dealTimeColumn);
    EXPECT_EQ(table.keyReads, static_cast<int>(rows.size()));
    EXPECT_EQ(orderNumbers(table),
              (std::vector<std::string>{"e1", "bad", "e2", "d0", "d1", "d1b", "d2", "d3"}));
}

TEST(WriteDaysLeft, WritesTheTextAndTheFigureItCameFrom) {
    OrderRowTable table = tableOf({{"dated", "2015-09-20 12:00:00"}, {"none", ""}, {"bad", "x"}});
    const DateTime now = parseDateTime("2015-09-25 18:00:00");
    table.setDaysLeft(1, "stale", 4.0);
    refreshDaysLeft(table, now);
    EXPECT_EQ(table.cellText(0, daysLeftColumn), "9.8天");
    ASSERT_TRUE(table.daysLeft(0).has_value());
    EXPECT_DOUBLE_EQ(*table.daysLeft(0), 15.0 - 5.25);
    for (const int row : {1, 2}) {
        EXPECT_EQ(table.cellText(row, daysLeftColumn), "") << row;
        EXPECT_EQ(table.daysLeft(row), std::nullopt) << row;
    }
}

struct CountCase {
    const char* name;
    std::vector<std::string> dealTimes;
    int open;
    int closingSoon;
};

class CountOpenOrdersCases : public testing::TestWithParam<CountCase> {};

// The clock stands at 2015-10-05 12:00:00: a deal at 2015-09-20 12:00:00 closes now.
TEST_P(CountOpenOrdersCases, AtAFixedClock) {
    OrderRowTable table;
    for (const std::string& deal : GetParam().dealTimes) {
        const int row = table.insertOrder(table.rowCount(), "order" + std::to_string(table.rowCount()));
        table.setCellText(row, dealTimeColumn, deal);
    }
    const OpenOrderCounts counts = countOpenOrders(table, parseDateTime("2015-10-05 12:00:00"));
    EXPECT_EQ(counts.open, GetParam().open);
    EXPECT_EQ(counts.closingSoon, GetParam().closingSoon);
}

std::string countCaseName(const testing::TestParamInfo<CountCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, CountOpenOrdersCases,
                         testing::Values(CountCase{"empty", {}, 0, 0},
                                         CountCase{"closedExactlyNow", {"2015-09-20 12:00:00"}, 0, 0},
                                         CountCase{"closedLongAgo", {"2015-08-01 00:00:00"}, 0, 0},
                                         CountCase{"oneSecondLeft", {"2015-09-20 12:00:01"}, 1, 1},
                                         CountCase{"twentyThreeHoursLeft", {"2015-09-21 11:00:00"}, 1, 1},
                                         CountCase{"exactlyADayLeft", {"2015-09-21 12:00:00"}, 1, 0},
                                         CountCase{"twoDaysLeft", {"2015-09-22 12:00:00"}, 1, 0},
                                         CountCase{"unknownDealTimes", {"", "not a date"}, 2, 0},
                                         CountCase{"mixed",
                                                   {"2015-09-19 00:00:00", "2015-09-20 18:00:00",
                                                    "2015/9/21 6:00:00", "", "2015-09-25 00:00:00",
                                                    "2015-10-05 11:00:00"},
                                                   5,
                                                   2}),
                         countCaseName);

} // namespace
} // namespace quelbrin
