#include "orders/ordering.h"

#include "orders/ordertable.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quelbrin
