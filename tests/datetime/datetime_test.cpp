// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetime/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {
namespace {

constexpr double marketForm = 42267.0 + (12 * 3600 + 34 * 60 + 56) / 86400.0; // 2015-09-20 12:34:56

TEST(ParseDateTime, MarketplaceFormAndMidnight) {
    EXPECT_DOUBLE_EQ(parseDateTime("2015-09-20 12:34:56").value, 42267.52425925926);
    EXPECT_EQ(parseDateTime("2015-09-20").value, 42267.0);
    EXPECT_EQ(parseDateTime("1899-12-30 00:00:00").value, 0.0);
}

struct SameValueCase {
    const char* text;
    double expected;
};

class ParseDateTimeForms : public testing::TestWithParam<SameValueCase> {};

TEST_P(ParseDateTimeForms, ReadsAsExpected) {
    EXPECT_DOUBLE_EQ(parseDateTime(GetParam().text).value, GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseDateTimeForms,
    testing::Values(SameValueCase{"2015/9/20 12:34:56", marketForm},
                    SameValueCase{"2015.09.20 12:34:56", marketForm},
                    SameValueCase{"2015年9月20日12时34分56秒", marketForm},
                    SameValueCase{"2015年9月20日12:34:56", marketForm},
                    SameValueCase{"20150920123456", marketForm}, // split by field width
                    SameValueCase{"2015:09:20:12:34:56", marketForm},
                    SameValueCase{"２０１５－０９－２０\u3000１２：３４：５６", marketForm},
                    SameValueCase{"２０１５／９．２０ 12:34:56", marketForm},
                    SameValueCase{"2015-09-20 12:34:56秒", marketForm},
                    SameValueCase{"2015-09-20 12:34:56秒 GMT", marketForm},
                    SameValueCase{"2015-09-20 12:34", 42267.0 + (12 * 3600 + 34 * 60) / 86400.0},
                    SameValueCase{"2015-09-20 12", 42267.5}, SameValueCase{"2016-02-29", 42429.0},
                    SameValueCase{"2000-02-29 06:00:00", 36585.25},
                    SameValueCase{"0100-01-01 00:00:00", -657434.0},
                    SameValueCase{"9999-12-31 00:00:00", 2958465.0},
                    SameValueCase{"1899-12-29 06:00:00", -1.25}, SameValueCase{"1899-12-29", -1.0}));

class ParseDateTimeFailures : public testing::TestWithParam<const char*> {};

TEST_P(ParseDateTimeFailures, GiveMinDateTime) {
    EXPECT_EQ(parseDateTime(GetParam()).value, minDateTime.value) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Failures, ParseDateTimeFailures,
                         testing::Values("", "15-09-20", "0099-12-31", "2015-02-29", "1900-02-29",
                                         "2015-13-01", "2015-00-10", "2015-09-00", "2015-09-31",
                                         "2015-09-20 24:00:00", "2015-09-20 12:60:00", "2015-09-20 12:34:60",
                                         "2015-09-20T12:34:56", "2015-09-20 12:34:56 ",
                                         "2015-09-20 12:34:56Z", " 2015-09-20 12:34:56",
                                         "2015-09-20  12:34:56", "2015年9月20日 12:34:56", "2015", "2015-09",
                                         "abc", "\u3000", "2015-09-20 12:34:56.5",
                                         "２０１５－０９－２０ 12:34:56 ",
                                         "2015-09-20 12:34:56\xE7\xA7")); // a 秒 cut short

TEST(ParseDateTime, OtherFullWidthCharactersAreNotFolded) {
    // U+FF0B (full-width plus) shares the lead bytes of the folded forms but is no separator.
    EXPECT_EQ(parseDateTime("2015\xEF\xBC\x8B"
                            "09-20")
                  .value,
              minDateTime.value);
}

TEST(MakeDateTime, MatchesParsedValues) {
    EXPECT_EQ(makeDateTime(2015, 9, 20, 12, 34, 56).value, parseDateTime("2015-09-20 12:34:56").value);
    EXPECT_EQ(makeDateTime(1899, 12, 29, 6).value, -1.25);
    EXPECT_EQ(makeDateTime(100, 1, 1).value, minDateTime.value);
    EXPECT_EQ(makeDateTime(9999, 12, 31).value, maxDateTime.value);
}

struct CompareCase {
    double a;
    double b;
    int expected;
};

class CompareDateTimeCases : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareDateTimeCases, Orders) {
    EXPECT_EQ(compareDateTime({GetParam().a}, {GetParam().b}), GetParam().expected)
        << GetParam().a << " vs " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareDateTimeCases,
    testing::Values(CompareCase{42267.5, 42267.25, 1}, CompareCase{42267.25, 42267.5, -1},
                    CompareCase{42267.5, 42267.5, 0},
                    CompareCase{-1.25, -1.0, 1}, // 1899-12-29 06:00 is after 1899-12-29 00:00
                    CompareCase{-0.75, 0.75, 0}, // -0.75 is 1899-12-30 18:00, as is 0.75
                    CompareCase{-1.25, -0.75, -1},
                    CompareCase{2958465.99998843, 2958465.0, 0}, // both clamp to maxDateTime
                    CompareCase{-700000.0, minDateTime.value, 0},
                    CompareCase{minDateTime.value, -657433.0, -1},
                    CompareCase{minDateTime.value, minDateTime.value, 0}));

TEST(CompareDateTime, FailedReadsAreEqualAndEarliest) {
    const DateTime bad1 = parseDateTime("garbage");
    const DateTime bad2 = parseDateTime("");
    EXPECT_EQ(compareDateTime(bad1, bad2), 0);
    EXPECT_EQ(compareDateTime(bad1, parseDateTime("0100-01-02 00:00:00")), -1);
    // Times of day on the first day lie below minDateTime when stored, so they clamp to it.
    EXPECT_EQ(compareDateTime(bad1, parseDateTime("0100-01-01 00:00:01")), 0);
    EXPECT_EQ(compareDateTime(parseDateTime("2015-09-20 12:34:57"), bad2), 1);
}

TEST(CompareDateTime, TopOfRangeClamps) {
    EXPECT_EQ(compareDateTime(parseDateTime("9999-12-31 23:59:59"), parseDateTime("9999-12-31 00:00:00")), 0);
    EXPECT_GT(parseDateTime("9999-12-31 23:59:59").value, 2958465.99);
}

TEST(DaysBetween, FractionalSignedAndExact) {
    const DateTime later = parseDateTime("2015-09-25 18:00:00");
    const DateTime earlier = parseDateTime("2015-09-20 12:00:00");
    EXPECT_DOUBLE_EQ(daysBetween(later, earlier), 5.25);
    EXPECT_DOUBLE_EQ(daysBetween(earlier, later), -5.25);
    EXPECT_EQ(daysBetween(later, later), 0.0);
    EXPECT_DOUBLE_EQ(daysBetween(DateTime{0.0}, DateTime{-1.25}), 0.75);
    EXPECT_DOUBLE_EQ(daysBetween(DateTime{3000000.0}, maxDateTime), 0.0);
}

} // namespace
} // namespace quelbrin
