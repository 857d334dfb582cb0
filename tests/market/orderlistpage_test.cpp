// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/orderlistpage.h"

#include "orders/ordertable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelbrin {
namespace {

std::string resultPage(const std::vector<std::pair<std::string, std::string>>& orders) {
    std::string page = "<html><body>\r\n<!--begin 订单块list begin -->\r\n";
    for (const auto& [id, nick] : orders) {
        page.append("<tbody data-orderid=\"").append(id).append("\">\r\n<a data-nick=\"").append(nick);
        page.append("\">").append(nick).append("</a></tbody>\r\n");
    }
    return page + "<!--end 订单块list end -->\r\n</body></html>";
}

std::vector<std::pair<std::string, std::string>> numberedOrders(int first, int count) {
    std::vector<std::pair<std::string, std::string>> orders;
    for (int i = first; i < first + count; ++i) {
        orders.emplace_back(std::to_string(i), "buyer" + std::to_string(i));
    }
    return orders;
}

std::vector<std::string> column(const OrderRowTable& table, int col) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row) {
        out.push_back(table.cellText(row, col));
    }
    return out;
}

const std::function<void()> noEvents = [] {};

TEST(MergeOrderListPage, FifteenOrdersGoOnTopInReversePageOrderAndAskForMore) {
    OrderRowTable list;
    list.insertOrder(0, "old");
    EXPECT_FALSE(mergeOrderListPage(resultPage(numberedOrders(1, 15)), list, noEvents));
    ASSERT_EQ(list.rowCount(), 16);
    EXPECT_EQ(list.cellText(0, orderNumberColumn), "15");
    EXPECT_EQ(list.cellText(0, buyerAccountColumn), "buyer15");
    EXPECT_EQ(list.cellText(14, orderNumberColumn), "1");
    EXPECT_EQ(list.cellText(15, orderNumberColumn), "old");
    EXPECT_EQ(list.cellText(0, dealTimeColumn), "");
    EXPECT_EQ(list.rows()[0].rowValue, 0);
}

struct LastPageCase {
    int orders;
    bool last;
};

class LastPageCases : public testing::TestWithParam<LastPageCase> {};

TEST_P(LastPageCases, FewerThanFifteenEndsTheRun) {
    OrderRowTable list;
    EXPECT_EQ(mergeOrderListPage(resultPage(numberedOrders(1, GetParam().orders)), list, noEvents),
              GetParam().last);
    EXPECT_EQ(list.rowCount(), GetParam().orders);
}

INSTANTIATE_TEST_SUITE_P(Table, LastPageCases,
                         testing::Values(LastPageCase{0, true}, LastPageCase{1, true}, LastPageCase{14, true},
                                         LastPageCase{15, false}, LastPageCase{16, false}));

TEST(MergeOrderListPage, PageWithoutBlockEndsTheRunAndLeavesTheList) {
    OrderRowTable list;
    list.insertOrder(0, "kept");
    int events = 0;
    EXPECT_TRUE(mergeOrderListPage("<html><TITLE>登录</TITLE><b data-orderid=\"1\" data-nick=\"a\"></html>",
                                   list, [&events] { ++events; }));
    EXPECT_EQ(column(list, orderNumberColumn), std::vector<std::string>{"kept"});
    EXPECT_EQ(events, 0);
}

TEST(MergeOrderListPage, ListedOrdersAreAddedOnceWithTheirFirstNick) {
    OrderRowTable list;
    mergeOrderListPage(resultPage({{"100", "first"}, {"200", ""}}), list, noEvents);
    mergeOrderListPage(resultPage({{"100", "second"}, {"300", "c"}}), list, noEvents);
    EXPECT_EQ(column(list, orderNumberColumn), (std::vector<std::string>{"300", "200", "100"}));
    EXPECT_EQ(column(list, buyerAccountColumn), (std::vector<std::string>{"c", "", "first"}));
}

TEST(MergeOrderListPage, LookupIgnoresAsciiCase) {
    OrderRowTable list;
    list.insertOrder(0, "ab12");
    mergeOrderListPage(resultPage({{"AB12", "x"}}), list, noEvents);
    EXPECT_EQ(column(list, orderNumberColumn), std::vector<std::string>{"ab12"});
}

TEST(MergeOrderListPage, ProcessesEventsTwicePerPairAndSeesTheListAsItIsThen) {
    OrderRowTable list;
    int events = 0;
    // The first event inserts order 2 ahead of its lookup; the third deletes order 1 after its insert.
    const auto processEvents = [&] {
        ++events;
        if (events == 1) {
            list.insertOrder(0, "2");
        } else if (events == 3) {
            list.deleteRow(list.findOrder("1"));
        }
    };
    EXPECT_TRUE(mergeOrderListPage(resultPage({{"1", "a"}, {"2", "b"}, {"3", "c"}}), list, processEvents));
    EXPECT_EQ(events, 6);
    EXPECT_EQ(column(list, orderNumberColumn), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(column(list, buyerAccountColumn), (std::vector<std::string>{"c", ""}));
}

TEST(MergeOrderListPage, SecondBlockIsIgnored) {
    OrderRowTable list;
    mergeOrderListPage(resultPage({{"1", "a"}}) + resultPage(numberedOrders(10, 15)), list, noEvents);
    EXPECT_EQ(column(list, orderNumberColumn), std::vector<std::string>{"1"});
}

} // namespace
} // namespace quelbrin
