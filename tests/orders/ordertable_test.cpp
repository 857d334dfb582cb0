// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/ordertable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quelbrin {
namespace {

// Builds a table by appending each order at rowCount(), so the vector's order becomes row order,
// row 0 first; the other cells start empty and the row value starts at 0, which the missing-row
// test relies on.
OrderRowTable tableOf(const std::vector<std::string>& orders) {
    OrderRowTable table;
    for (const std::string& order : orders) {
        table.insertOrder(table.rowCount(), order);
    }
    return table;
}

// Reads the order-number field straight from rows(), giving the row order as one list that can be
// compared whole.
std::vector<std::string> orderNumbers(const OrderRowTable& table) {
    std::vector<std::string> out;
    for (const OrderRow& row : table.rows()) {
        out.push_back(row.orderNumber);
    }
    return out;
}

TEST(OrderRowTable, CellsReadAndWriteByColumn) {
    OrderRowTable table = tableOf({"1"});
    // Column constants pick the field, and the written texts come back both through cellText and
    // as the named fields of rows()[0].
    table.setCellText(0, buyerAccountColumn, "买家");
    table.setCellText(0, dealTimeColumn, "2015-09-20 12:34:56");
    table.setCellText(0, daysLeftColumn, "9.8天");
    EXPECT_EQ(table.cellText(0, orderNumberColumn), "1");
    EXPECT_EQ(table.cellText(0, buyerAccountColumn), "买家");
    EXPECT_EQ(table.rows()[0].dealTimeText, "2015-09-20 12:34:56");
    EXPECT_EQ(table.rows()[0].daysLeftText, "9.8天");
}

TEST(OrderRowTable, MissingRowsAndColumnsReadEmptyAndIgnoreWrites) {
    OrderRowTable table = tableOf({"1"});
    // The pairs cover a row before the first and one past the last, and a column before the first
    // and column 4, which is treated as missing; each read gives "" and each write is dropped.
    for (const auto& [row, col] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 4}}) {
        EXPECT_EQ(table.cellText(row, col), "");
        table.setCellText(row, col, "x");
    }
    // setRowValue and deleteRow on rows -1 and 1 must do nothing either, so the single row keeps
    // its number, an empty buyer and value 0.
    for (const int row : {-1, 1}) {
        table.setRowValue(row, 5);
        table.deleteRow(row);
    }
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.rows()[0].orderNumber, "1");
    EXPECT_EQ(table.rows()[0].buyerAccount, "");
    EXPECT_EQ(table.rows()[0].rowValue, 0);
}

struct FindCase {
    const char* name;
    const char* wanted;
    int expected;
};

class FindOrderCases : public testing::TestWithParam<FindCase> {};

TEST_P(FindOrderCases, WholeTextAsciiCaseIgnored) {
    // Row 0 is "123456", rows 1 and 2 are both "ab12", row 3 is non-ASCII; row 0 also gets "777"
    // and "888" in other columns so the cases show that only the order-number column is searched.
    OrderRowTable table = tableOf({"123456", "ab12", "ab12", "订单"});
    table.setCellText(0, buyerAccountColumn, "777");
    table.setCellText(0, dealTimeColumn, "888");
    // findOrder gives the first matching row or -1: "ab12" and "AB12" both give 1, not 2, while
    // the prefix "1234", the longer "1234567" and the empty string give -1, so the whole text must
    // match.
    EXPECT_EQ(table.findOrder(GetParam().wanted), GetParam().expected);
}

std::string findCaseName(const testing::TestParamInfo<FindCase>& param) {
    return param.param.name;
}

// The first field of each FindCase becomes that case's test name through findCaseName.
INSTANTIATE_TEST_SUITE_P(Table, FindOrderCases,
                         testing::Values(FindCase{"exact", "123456", 0}, FindCase{"firstOfTwo", "ab12", 1},
                                         FindCase{"otherCase", "AB12", 1}, FindCase{"nonAscii", "订单", 3},
                                         FindCase{"prefixOnly", "1234", -1},
                                         FindCase{"longer", "1234567", -1},
                                         FindCase{"buyerColumnOnly", "777", -1},
                                         FindCase{"dealColumnOnly", "888", -1}, FindCase{"empty", "", -1}),
                         findCaseName);

struct InsertCase {
    int position;
    int expectedIndex;
    std::vector<std::string> expected;
};

class InsertOrderCases : public testing::TestWithParam<InsertCase> {};

// insertOrder returns where the row landed: positions 0 to rowCount() insert before that index,
// and 7 or -1, outside that range, append, giving index 2 in a two-row table.
TEST_P(InsertOrderCases, PlacesTheRow) {
    OrderRowTable table = tableOf({"a", "b"});
    EXPECT_EQ(table.insertOrder(GetParam().position, "new"), GetParam().expectedIndex);
    EXPECT_EQ(orderNumbers(table), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, InsertOrderCases,
                         testing::Values(InsertCase{0, 0, {"new", "a", "b"}},
                                         InsertCase{1, 1, {"a", "new", "b"}},
                                         InsertCase{2, 2, {"a", "b", "new"}},
                                         InsertCase{7, 2, {"a", "b", "new"}},
                                         InsertCase{-1, 2, {"a", "b", "new"}}));

TEST(OrderRowTable, DeleteShiftsRowsUp) {
    OrderRowTable table = tableOf({"a", "b", "c"});
    // Deleting index 1 of a, b, c removes b and moves c up to index 1.
    table.deleteRow(1);
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"a", "c"}));
}

TEST(OrderRowTable, SortIsStableAndCarriesCellsAndValues) {
    OrderRowTable table = tableOf({"a", "b", "c", "d", "e"});
    const std::vector<std::int32_t> values{3, 1, 2, 1, 3};
    for (int i = 0; i < 5; ++i) {
        table.setRowValue(i, values[static_cast<std::size_t>(i)]);
        table.setCellText(i, buyerAccountColumn, "buyer-" + table.cellText(i, orderNumberColumn));
    }
    // The comparator returns x - y, negative when x sorts first. Values a3 b1 c2 d1 e3 sort to b,
    // d (both 1, kept in their old order), c, then a, e (both 3, again in old order), and each
    // row's buyer text and value move with it.
    table.sortRows([](std::int32_t x, std::int32_t y) { return x - y; });
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"b", "d", "c", "a", "e"}));
    EXPECT_EQ(table.cellText(0, buyerAccountColumn), "buyer-b");
    EXPECT_EQ(table.rows()[4].rowValue, 3);
}

TEST(OrderRowTable, DaysLeftFigureLivesAndDiesWithItsText) {
    OrderRowTable table = tableOf({"a"});
    table.setDaysLeft(0, "0.4天", 0.4);
    EXPECT_EQ(table.cellText(0, daysLeftColumn), "0.4天");
    EXPECT_EQ(table.daysLeft(0), std::optional<double>(0.4));
    table.setCellText(0, buyerAccountColumn, "buyer");
    EXPECT_EQ(table.daysLeft(0), std::optional<double>(0.4));
    // Writing the days-left text through setCellText, unlike writing another column, clears the
    // stored figure, so a figure never outlives the text it was stored with.
    table.setCellText(0, daysLeftColumn, "typed over");
    EXPECT_EQ(table.daysLeft(0), std::nullopt);
    // Row 5 does not exist, so nothing is stored and daysLeft reads nullopt.
    table.setDaysLeft(5, "nowhere", 1.0);
    EXPECT_EQ(table.daysLeft(5), std::nullopt);
}

struct ReorderCase {
    const char* name;
    std::vector<int> order;
    std::vector<std::string> expected;
};

class ReorderRowsCases : public testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderRowsCases, TakesOnlyAnOrderOfEveryRow) {
    OrderRowTable table = tableOf({"a", "b", "c"});
    table.setDaysLeft(1, "2.0天", 2.0);
    // The order lists old indexes, new row i being old row order[i], so {1, 2, 0} gives b, c, a; a
    // list too short, with a repeat, or with an index out of range leaves the rows as they were.
    table.reorderRows(GetParam().order);
    EXPECT_EQ(orderNumbers(table), GetParam().expected);
    // Row b's figure follows it wherever it lands; b is found again by number rather than
    // position.
    EXPECT_EQ(table.daysLeft(table.findOrder("b")), std::optional<double>(2.0));
}

std::string reorderCaseName(const testing::TestParamInfo<ReorderCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ReorderRowsCases,
                         testing::Values(ReorderCase{"reversed", {2, 1, 0}, {"c", "b", "a"}},
                                         ReorderCase{"rotated", {1, 2, 0}, {"b", "c", "a"}},
                                         ReorderCase{"tooShort", {1, 0}, {"a", "b", "c"}},
                                         ReorderCase{"repeated", {0, 0, 1}, {"a", "b", "c"}},
                                         ReorderCase{"outOfRange", {0, 1, 3}, {"a", "b", "c"}},
                                         ReorderCase{"negative", {-1, 1, 2}, {"a", "b", "c"}}),
                         reorderCaseName);

TEST(OrderRowTable, SortedOrderIsWhatSortRowsApplies) {
    OrderRowTable table = tableOf({"a", "b", "c", "d"});
    const std::vector<std::int32_t> values{2, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        table.setRowValue(i, values[static_cast<std::size_t>(i)]);
    }
    const auto ascending = [](std::int32_t x, std::int32_t y) { return x - y; };
    // sortedOrder gives the old-index list without moving rows: values a2 b1 c2 d0 give d(3),
    // b(1), a(0), c(2), the tie between a and c kept in row order.
    EXPECT_EQ(table.sortedOrder(ascending), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"a", "b", "c", "d"})); // only asked
    table.sortRows(ascending);
    // sortRows applies that very order.
    EXPECT_EQ(orderNumbers(table), (std::vector<std::string>{"d", "b", "a", "c"}));
}

} // namespace
} // namespace quelbrin
