// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelbrin {
namespace {

std::vector<std::string> group1Texts(Pattern pattern, std::string_view text) {
    std::vector<std::string> out;
    for (const Match& match : searchAll(pattern, text)) {
        out.push_back(groupText(text, match, 1));
    }
    return out;
}

TEST(SearchAll, EmptyTextGivesNoMatch) {
    for (Pattern p : {Pattern::address, Pattern::title, Pattern::identity, Pattern::orderBlock,
                      Pattern::orderPair, Pattern::dealTime}) {
        EXPECT_TRUE(searchAll(p, "").empty());
    }
}

TEST(SearchAll, FindsEveryMatchLeftToRightWithOffsets) {
    const std::string text = "x data-orderid=\"11\" data-nick=\"a\" y data-orderid=\"22\"\r\n data-nick=\"\"";
    const std::vector<Match> matches = searchAll(Pattern::orderPair, text);
    ASSERT_EQ(matches.size(), 2u);
    ASSERT_EQ(matches[0].groups.size(), 3u);
    EXPECT_EQ(matches[0].groups[0].offset, 2u);
    EXPECT_EQ(matches[0].groups[1].offset, text.find("11"));
    EXPECT_EQ(matches[0].groups[1].length, 2u);
    EXPECT_EQ(groupText(text, matches[0], 2), "a");
    EXPECT_EQ(groupText(text, matches[1], 1), "22");
    EXPECT_TRUE(matches[1].groups[2].matched);
    EXPECT_EQ(matches[1].groups[2].length, 0u);
    EXPECT_EQ(groupText(text, matches[1], 2), "");
}

TEST(SearchAll, EachSearchStartsWhereThePreviousEnded) {
    // "$" stops the first match before the line feed; the second search starts at that line feed.
    EXPECT_EQ(group1Texts(Pattern::address, "a://b\nc://d"), (std::vector<std::string>{"b", "d"}));
    // A pair's nick is the first data-nick after its order id, so a lone order id takes the next one.
    EXPECT_EQ(group1Texts(Pattern::orderPair, "data-orderid=\"1\" data-orderid=\"2\" data-nick=\"n\""),
              (std::vector<std::string>{"1"}));
}

struct DollarCase {
    const char* address;
    const char* expected;
};

class AddressDollar : public testing::TestWithParam<DollarCase> {};

TEST_P(AddressDollar, EndsAtTheEndOrBeforeALineBreak) {
    const std::string text = GetParam().address;
    const std::vector<Match> matches = searchAll(Pattern::address, text);
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(groupText(text, matches[0], 1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressDollar,
    testing::Values(DollarCase{"https://trade.market.test/x?y=1", "trade.market.test/x?y=1"},
                    DollarCase{"http://a/b://c", "a/b://c"}, DollarCase{"http://ab\ncd", "ab"},
                    DollarCase{"http://ab\r\ncd", "ab"}, DollarCase{"http://ab\fcd", "ab"},
                    DollarCase{"http://ab\rcd", "ab"}, DollarCase{"http://", ""}));

TEST(SearchAll, DotCrossesLineBreaks) {
    EXPECT_EQ(group1Texts(Pattern::title, "<TITLE>a\r\n\fb</TITLE>"), (std::vector<std::string>{"a\r\n\fb"}));
}

TEST(SearchAll, KeepsTheMatchesFoundBeforeTheEngineGivesUp) {
    // Order ids with no nick after them make the nested lazy repeats blow up on the second search.
    std::string text = "data-orderid=\"1\" data-nick=\"a\"";
    for (int i = 0; i < 1000; ++i) {
        text += "data-orderid=\"x\" ";
    }
    const std::vector<Match> matches = searchAll(Pattern::orderPair, text);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(groupText(text, matches[0], 1), "1");
}

TEST(SearchFirst, IsTheFirstOfSearchAll) {
    const std::string text = "<TITLE>one</TITLE><TITLE>two</TITLE>";
    const std::optional<Match> first = searchFirst(Pattern::title, text);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(groupText(text, *first, 1), "one");
    EXPECT_FALSE(searchFirst(Pattern::title, "<title>one</title>").has_value());
    EXPECT_FALSE(searchFirst(Pattern::title, "").has_value());
}

TEST(GroupText, MissingOrUnmatchedGroupsAreEmpty) {
    const std::string text = "<TITLE>t</TITLE>";
    const Match match = searchAll(Pattern::title, text).at(0);
    EXPECT_EQ(groupText(text, match, 0), text);
    EXPECT_EQ(groupText(text, match, 1), "t");
    EXPECT_EQ(groupText(text, match, 2), "");
    EXPECT_EQ(groupText(text, match, -1), "");
    Match unmatched;
    unmatched.groups.resize(2);
    EXPECT_EQ(groupText(text, unmatched, 1), "");
}

} // namespace
} // namespace quelbrin
