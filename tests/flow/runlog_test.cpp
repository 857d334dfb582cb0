// SPDX-License-Identifier: GPL-3.0-or-later
// The log of what the program did in the seller's words, and its filter by shop and by kind.
#include "flow/runlog.h"

#include "flow/guardturn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quelbrin {
namespace {

constexpr std::int64_t noonUtc = 1765627200; // 2025-12-13 12:00:00 UTC

class RunLogText : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_F(RunLogText, EachKindAndShopReadsAsTheSellerKnowsThem) {
    struct Case {
        RunKind kind;
        const char* seller;
        const char* shop;
        const char* expected; // 店铺|类型
    };
    for (const Case& c : std::vector<Case>{
             {RunKind::scheduled, "1", "甲店", "甲店|自动获取"},
             {RunKind::now, "1", "甲店", "甲店|立即获取"},
             {RunKind::button, "1", "甲店", "甲店|按钮获取"},
             {RunKind::batch, "1", "甲店", "甲店|批量评价"},
             {RunKind::guard, "1", "甲店", "甲店|临期自动好评"},
             // No nick known then: the shop shows by its id.
             {RunKind::lapse, "2200001111", "", "2200001111|登录失效"},
             // The store's faults are of no shop.
             {RunKind::store, "", "", "|存档问题"},
             {RunKind::notice, "1", "甲店", "甲店|提醒"},
         }) {
        const RunLogCells cells = runLogCells({noonUtc, c.seller, c.shop, c.kind, "结果"});
        EXPECT_EQ(cells[1] + "|" + cells[2], c.expected);
        EXPECT_EQ(cells[0], "2025-12-13 12:00:00");
        EXPECT_EQ(cells[3], "结果");
    }
    // The filter offers every kind once.
    EXPECT_EQ(runKinds().size(), 8U);
    EXPECT_EQ(runLogTitles(), (RunLogCells{"时间", "店铺", "类型", "结果"}));
}

TEST_F(RunLogText, TheFilterLetsThroughWhatEachOfItsPartsAdmits) {
    const std::vector<RunLine> log{
        {noonUtc + 3, "1", "甲店", RunKind::scheduled, "a"},
        {noonUtc + 2, "2", "乙店", RunKind::scheduled, "b"},
        {noonUtc + 1, "1", "甲店", RunKind::lapse, "c"},
        {noonUtc, "", "", RunKind::store, "d"},
    };
    struct Case {
        const char* name;
        RunLogFilter filter;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{
             {"nothing set", {}, "abcd"},
             {"one shop", {"1", {}}, "ac"},
             {"one kind", {"", RunKind::scheduled}, "ab"},
             {"shop and kind", {"1", RunKind::scheduled}, "a"},
             {"nothing matches", {"2", RunKind::lapse}, ""},
         }) {
        std::string shown;
        for (const RunLine& line : filterRunLog(log, c.filter))
            shown += line.outcome;
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(GuardTurnText, ATurnThatDidSomethingSaysWhatAndWhatStoppedIt) {
    struct Case {
        GuardTurn turn;
        bool told;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             // Most minutes' turns do nothing and leave no line.
             {{0, 0, Barrier::none}, false, ""},
             {{2, 0, Barrier::none}, false, "重新读取成交时间2笔，自动好评0笔"},
             {{1, 3, Barrier::none}, true, "重新读取成交时间1笔，自动好评3笔"},
             {{0, 1, Barrier::signIn},
              true,
              "重新读取成交时间0笔，自动好评1笔；未完成：登录已失效，请在浏览器中重新登录"},
             {{0, 0, Barrier::verification},
              true,
              "重新读取成交时间0笔，自动好评0笔；未完成：需要安全验证，请在浏览器中完成验证"},
             // A lapse already told is not a line of its own each minute.
             {{0, 0, Barrier::signIn}, false, ""},
         })
        EXPECT_EQ(guardTurnText(c.turn, c.told), c.expected);
}

TEST_F(RunLogText, CopiedLinesAreTabSeparatedUnderTheTitlesWithNoBreakInsideACell) {
    EXPECT_EQ(runLogAsTabSeparatedText(
                  {{noonUtc, "1", "甲店", RunKind::lapse, "店铺“甲店”\t登录已失效\r\n请重新登录"}}),
              "时间\t店铺\t类型\t结果\n"
              "2025-12-13 12:00:00\t甲店\t登录失效\t店铺“甲店” 登录已失效  请重新登录\n");
}

} // namespace
} // namespace quelbrin
