// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/rowtext.h"

#include "orders/ordertable.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {
namespace {

// One title per column in column order; the array length is orderColumnCount, so every column has
// a title.
const std::array<std::string, orderColumnCount> titles{"双方未评价订单编号", "买家帐号", "交易成功时间",
                                                       "到期时间"};

// The buyer texts carry the order number so that each output line can be told apart.
OrderRowTable threeRows() {
    OrderRowTable table;
    for (const char* order : {"1001", "1002", "1003"}) {
        const int row = table.insertOrder(table.rowCount(), order);
        table.setCellText(row, buyerAccountColumn, std::string("buyer-") + order);
        table.setCellText(row, dealTimeColumn, "2024-05-10 08:00:00");
        table.setCellText(row, daysLeftColumn, "4.8天");
    }
    return table;
}

TEST(RowsAsTabSeparatedText, HeaderThenTheRowsInTheOrderGiven) {
    const OrderRowTable table = threeRows();
    // Only the listed indexes are written, in list order: {2, 0} gives the header, then 1003, then
    // 1001; an empty list gives the header line alone. Cells are tab-joined and every line ends
    // with "\n".
    EXPECT_EQ(rowsAsTabSeparatedText(table, {2, 0}, titles),
              "双方未评价订单编号\t买家帐号\t交易成功时间\t到期时间\n"
              "1003\tbuyer-1003\t2024-05-10 08:00:00\t4.8天\n"
              "1001\tbuyer-1001\t2024-05-10 08:00:00\t4.8天\n");
    EXPECT_EQ(rowsAsTabSeparatedText(table, {}, titles),
              "双方未评价订单编号\t买家帐号\t交易成功时间\t到期时间\n");
}

TEST(RowsAsTabSeparatedText, CellsCannotBreakTheirLineOrColumn) {
    OrderRowTable table = threeRows();
    table.setCellText(1, buyerAccountColumn, "a\tb\r\nc");
    // Each tab, carriage return and line feed inside a cell becomes a space, so "a\tb\r\nc" turns
    // into "a b  c" and the line keeps four columns; the header is cut off by its own length.
    EXPECT_EQ(rowsAsTabSeparatedText(table, {1}, titles)
                  .substr(std::string("双方未评价订单编号\t买家帐号\t交易成功时间\t到期时间\n").size()),
              "1002\ta b  c\t2024-05-10 08:00:00\t4.8天\n");
}

TEST(ShownCellText, AnUnreadDealTimeShowsItsMarkOnlyWhereNothingElseIs) {
    OrderRowTable table = threeRows();
    table.setCellText(0, daysLeftColumn, "");
    table.setDealTimeUnread(0, true);
    table.setDealTimeUnread(1, true);
    // The unread mark shows only in the days-left cell and only while that cell's own text is
    // empty: row 1 is marked but shows its text, and the missing row 7 gives "".
    EXPECT_EQ(shownCellText(table, 0, daysLeftColumn), dealTimeUnreadText);
    EXPECT_EQ(shownCellText(table, 0, dealTimeColumn), "2024-05-10 08:00:00");
    EXPECT_EQ(shownCellText(table, 1, daysLeftColumn), "4.8天"); // a later refresh wrote a figure
    EXPECT_EQ(shownCellText(table, 2, daysLeftColumn), "4.8天");
    EXPECT_EQ(shownCellText(table, 7, daysLeftColumn), "");
}

} // namespace
} // namespace quelbrin
