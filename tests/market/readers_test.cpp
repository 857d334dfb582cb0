// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/readers.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {

// Found by argument-dependent lookup, so outside the unnamed namespace.
bool operator==(const OrderPair& a, const OrderPair& b) {
    return a.orderNumber == b.orderNumber && a.buyerNick == b.buyerNick;
}

void PrintTo(const OrderPair& pair, std::ostream* out) {
    *out << pair.orderNumber << "/" << pair.buyerNick;
}

namespace {

struct TextCase {
    const char* name;
    std::string input;
    std::optional<std::string> expected;
};

std::string caseName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class StripSchemeCases : public testing::TestWithParam<TextCase> {};

TEST_P(StripSchemeCases, Reads) {
    EXPECT_EQ(stripScheme(GetParam().input), GetParam().expected.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StripSchemeCases,
    testing::Values(TextCase{"plain", "https://i.market.test/my_taobao.htm", "i.market.test/my_taobao.htm"},
                    TextCase{"blankPage", "about:blank", ""}, TextCase{"empty", "", ""},
                    TextCase{"twoSchemes", "http://a.test/r?u=https://b.test/", "a.test/r?u=https://b.test/"},
                    TextCase{"trailingLineFeed", "http://a.test/x\n", "a.test/x"},
                    TextCase{"schemeOnly", "https://", ""}),
    caseName);

class PageTitleCases : public testing::TestWithParam<TextCase> {};

TEST_P(PageTitleCases, Reads) {
    EXPECT_EQ(readPageTitle(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PageTitleCases,
                         testing::Values(TextCase{"success",
                                                  "<HTML><HEAD><TITLE>评价成功 - 淘！我喜欢</TITLE></HEAD>",
                                                  "评价成功 - 淘！我喜欢"},
                                         TextCase{"acrossLinesLf", "<TITLE>评价\n成功</TITLE>", "评价\n成功"},
                                         TextCase{"acrossLinesCrLf", "<TITLE>a\r\nb</TITLE>", "a\r\nb"},
                                         TextCase{"lowerCaseTag", "<title>x</title>", std::nullopt},
                                         TextCase{"mixedCaseTag", "<Title>x</Title>", std::nullopt},
                                         TextCase{"emptyTitle", "<TITLE></TITLE>", ""},
                                         TextCase{"firstOfTwo", "<TITLE>a</TITLE><TITLE>b</TITLE>", "a"},
                                         TextCase{"unclosed", "<TITLE>a", std::nullopt},
                                         TextCase{"empty", "", std::nullopt}),
                         caseName);

class DealTimeCases : public testing::TestWithParam<TextCase> {};

TEST_P(DealTimeCases, Reads) {
    EXPECT_EQ(readDealTime(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DealTimeCases,
    testing::Values(
        TextCase{
            "detailPage",
            "<dl><dt>成交时间：</dt><dd><span class=\"confirm-time\">2015-09-20 12:34:56</span></dd></dl>",
            "2015-09-20 12:34:56"},
        TextCase{"acrossCrLf", "<span class=\"confirm-time\">\r\n2015-09-20 12:34:56\r\n</span>",
                 "\r\n2015-09-20 12:34:56\r\n"},
        TextCase{"firstOfTwo", "class=\"confirm-time\">a</span>class=\"confirm-time\">b</span>", "a"},
        TextCase{"otherClass", "<span class=\"pay-time\">2015-09-20 12:34:56</span>", std::nullopt},
        TextCase{"singleQuotes", "<span class='confirm-time'>2015-09-20</span>", std::nullopt},
        TextCase{"empty", "", std::nullopt}),
    caseName);

// An account page cut down to what the identity pattern reads.
std::string accountPage(std::string_view afterMarker) {
    return std::string("<html><head><TITLE>我的淘宝</TITLE></head><body>\r\n<!-- end vmcommon/mytaobao -->") +
           std::string(afterMarker) +
           "<div class=\"avatar\"><img src=\"//img.market.test/avatar?userId=123456&amp;size=80\" "
           "/></div>\r\n"
           "<input type=\"hidden\" name=\"nick\" value=\"卖家小王\">\r\n"
           "<input type=\"hidden\" name=\"userId\" value=\"123456\">\r\n<input value=\"other\">";
}

TEST(ReadSellerIdentity, ReadsAvatarNickAndId) {
    const std::optional<SellerIdentity> identity = readSellerIdentity(accountPage("\r\n\n"));
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->avatarPath, "img.market.test/avatar?userId=123456&amp;size=80");
    EXPECT_EQ(identity->nick, "卖家小王");
    EXPECT_EQ(identity->id, "123456");
}

class IdentityMarkerLineBreaks : public testing::TestWithParam<const char*> {};

TEST_P(IdentityMarkerLineBreaks, OnlyCrLfLfCounts) {
    EXPECT_FALSE(readSellerIdentity(accountPage(GetParam())).has_value())
        << testing::PrintToString(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, IdentityMarkerLineBreaks,
                         testing::Values("\n", "\r\n", "\n\n", "\r\n\r\n", "\r\r\n\n", "", " \r\n\n"));

TEST(ReadSellerIdentity, EmptyNickAndMissingParts) {
    const std::optional<SellerIdentity> emptyNick =
        readSellerIdentity("<!-- end vmcommon/mytaobao -->\r\n\n<img src=\"//p\" value=\"\" value=\"7\"");
    ASSERT_TRUE(emptyNick.has_value());
    EXPECT_EQ(emptyNick->avatarPath, "p");
    EXPECT_EQ(emptyNick->nick, "");
    EXPECT_EQ(emptyNick->id, "7");
    // A page with one value attribute after the picture has no id to read.
    EXPECT_FALSE(
        readSellerIdentity("<!-- end vmcommon/mytaobao -->\r\n\n<img src=\"//p\" value=\"n\"").has_value());
    // A picture whose source has no leading "//" is not the avatar.
    EXPECT_FALSE(readSellerIdentity(
                     "<!-- end vmcommon/mytaobao -->\r\n\n<img src=\"http://p\" value=\"n\" value=\"7\"")
                     .has_value());
    EXPECT_FALSE(readSellerIdentity("").has_value());
}

// A sold-orders result page: the order block holds the (order id, nick) pairs.
std::string resultPage(std::string_view block, std::string_view lineBreak = "\n") {
    std::string page = "<html><body><div data-orderid=\"999\" data-nick=\"outside\"></div>";
    page += lineBreak;
    page += "<!--begin 订单块list begin -->";
    page += block;
    page += "<!--end 订单块list end -->";
    page += lineBreak;
    page += "</body></html>";
    return page;
}

std::string orderItem(std::string_view id, std::string_view nick, std::string_view lineBreak = "\n") {
    return std::string("<tbody data-orderid=\"") + std::string(id) + "\" class=\"order\">" +
           std::string(lineBreak) + "<td><a data-nick=\"" + std::string(nick) + "\" href=\"#\">" +
           std::string(nick) + "</a></td>" + std::string(lineBreak) + "</tbody>" + std::string(lineBreak);
}

using Pairs = std::vector<OrderPair>;

struct PairsCase {
    const char* name;
    std::string page;
    std::optional<Pairs> expected;
};

std::string pairsCaseName(const testing::TestParamInfo<PairsCase>& param) {
    return param.param.name;
}

class OrderPairsCases : public testing::TestWithParam<PairsCase> {};

TEST_P(OrderPairsCases, Reads) {
    const std::optional<Pairs> pairs = readOrderPairs(GetParam().page);
    ASSERT_EQ(pairs.has_value(), GetParam().expected.has_value());
    if (pairs) {
        EXPECT_EQ(*pairs, *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrderPairsCases,
    testing::Values(
        PairsCase{"pageOrder", resultPage(orderItem("101", "张三") + orderItem("102", "buyer_b")),
                  Pairs{{"101", "张三"}, {"102", "buyer_b"}}},
        PairsCase{"crLf", resultPage(orderItem("101", "a", "\r\n") + orderItem("102", "b", "\r\n"), "\r\n"),
                  Pairs{{"101", "a"}, {"102", "b"}}},
        PairsCase{"emptyNick", resultPage(orderItem("101", "") + orderItem("102", "b")),
                  Pairs{{"101", ""}, {"102", "b"}}},
        PairsCase{"secondBlockIgnored", resultPage(orderItem("101", "a")) + resultPage(orderItem("202", "z")),
                  Pairs{{"101", "a"}}},
        PairsCase{"nickTakenFromNextOrder",
                  resultPage("data-orderid=\"1\" data-orderid=\"2\" data-nick=\"n\""), Pairs{{"1", "n"}}},
        PairsCase{"nickOutsideBlockNotPaired", resultPage("<b data-orderid=\"1\">") + " data-nick=\"late\"",
                  Pairs{}},
        PairsCase{"emptyBlock", resultPage(""), Pairs{}},
        PairsCase{"noBlock", "<html><TITLE>登录</TITLE>" + orderItem("1", "a") + "</html>", std::nullopt},
        PairsCase{"blockNotClosed", "<!--begin 订单块list begin -->" + orderItem("1", "a"), std::nullopt},
        PairsCase{"empty", "", std::nullopt}),
    pairsCaseName);

} // namespace
} // namespace quelbrin
