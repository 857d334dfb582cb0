// SPDX-License-Identifier: GPL-3.0-or-later
// The record of ratings in the seller's words, and its filter by shop, by way and by date.
#include "flow/ratingrecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quelbrin {
namespace {

constexpr std::int64_t noonUtc = 1765627200; // 2025-12-13 12:00:00 UTC

RecordedRating rating(const std::string& seller, const std::string& shop, RatingWay way, std::int64_t made,
                      RecordResult result = RecordResult::rated, const std::string& reason = {}) {
    RecordedRating r;
    r.seller = seller;
    r.shop = shop;
    r.number = "N" + std::to_string(made);
    r.buyer = "买家";
    r.made = made;
    r.grade = RatingGrade::good;
    r.words = "谢谢";
    r.way = way;
    r.result = result;
    r.reason = reason;
    return r;
}

class InUtc : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

using RecordText = InUtc;

TEST_F(RecordText, EachCellSaysWhatHappenedInTheSellersWords) {
    struct Case {
        RatingWay way;
        RatingGrade grade;
        RecordResult result;
        const char* reason;
        const char* expected; // 评价|方式|结果
    };
    for (const Case& c : std::vector<Case>{
             {RatingWay::hand, RatingGrade::unknown, RecordResult::rated, "", "未知|手动|已评价"},
             {RatingWay::batch, RatingGrade::neutral, RecordResult::refused, "评价内容过长",
              "中评|批量|评价失败：评价内容过长"},
             // The marketplace's own title already says it failed: said once.
             {RatingWay::batch, RatingGrade::bad, RecordResult::refused, "评价失败 - 已超过评价期限",
              "差评|批量|评价失败：已超过评价期限"},
             {RatingWay::batch, RatingGrade::good, RecordResult::refused, "",
              "好评|批量|评价失败：评价未被受理"},
             {RatingWay::guard, RatingGrade::good, RecordResult::unconfirmed, "", "好评|临期自动|待确认"},
             {RatingWay::guard, RatingGrade::good, RecordResult::notTaken, "",
              "好评|临期自动|评价失败：未生效"},
         }) {
        RecordedRating r = rating("2200001111", "", c.way, noonUtc, c.result, c.reason);
        r.grade = c.grade;
        const RecordCells cells = recordCells(r);
        EXPECT_EQ(cells[4] + "|" + cells[6] + "|" + cells[7], c.expected);
        // No nick known then: the shop shows by its id.
        EXPECT_EQ(cells[0], "2200001111");
        EXPECT_EQ(cells[3], "2025-12-13 12:00:00");
    }
    EXPECT_EQ(recordTitles(),
              (RecordCells{"店铺", "订单号", "买家", "时间", "评价", "内容", "方式", "结果"}));
}

TEST_F(RecordText, TheFilterLetsThroughWhatEachOfItsPartsAdmits) {
    const std::vector<RecordedRating> record{
        rating("1", "甲店", RatingWay::guard, noonUtc + 86400),
        rating("2", "乙店", RatingWay::batch, noonUtc),
        rating("1", "甲店", RatingWay::hand, noonUtc - 1),
        rating("1", "甲店", RatingWay::batch, noonUtc - 86400),
    };
    struct Case {
        const char* name;
        RecordFilter filter;
        std::vector<std::int64_t> made; // of the lines let through, in order
    };
    for (const Case& c : std::vector<Case>{
             {"nothing set", {}, {noonUtc + 86400, noonUtc, noonUtc - 1, noonUtc - 86400}},
             {"one shop", {"1", {}, {}, {}}, {noonUtc + 86400, noonUtc - 1, noonUtc - 86400}},
             {"one way", {"", RatingWay::batch, {}, {}}, {noonUtc, noonUtc - 86400}},
             {"shop and way", {"1", RatingWay::batch, {}, {}}, {noonUtc - 86400}},
             // From is kept, to is not: a day is [start, next start).
             {"dates", {"", {}, noonUtc - 1, noonUtc + 86400}, {noonUtc, noonUtc - 1}},
             {"nothing matches", {"3", {}, {}, {}}, {}},
         }) {
        std::vector<std::int64_t> made;
        for (const RecordedRating& r : filterRecord(record, c.filter))
            made.push_back(r.made);
        EXPECT_EQ(made, c.made) << c.name;
    }
}

TEST_F(RecordText, CopiedLinesAreTabSeparatedUnderTheTitlesWithNoBreakInsideACell) {
    RecordedRating r = rating("1", "甲店", RatingWay::batch, noonUtc, RecordResult::refused, "两行\n理由");
    r.words = "a\tb\r\nc";
    EXPECT_EQ(recordAsTabSeparatedText({r}),
              "店铺\t订单号\t买家\t时间\t评价\t内容\t方式\t结果\n"
              "甲店\tN1765627200\t买家\t2025-12-13 12:00:00\t好评\ta b  c\t批量\t"
              "评价失败：两行 理由\n");
}

} // namespace
} // namespace quelbrin
