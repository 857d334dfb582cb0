// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/addresses.h"

#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quelbrin {
namespace {

// The build host constants are string views, so each piece becomes a std::string before joining.
std::string withHost(std::string_view prefix, std::string_view host, std::string_view rest) {
    return std::string(prefix) + std::string(host) + std::string(rest);
}

// Expected addresses are built from the build-time host constants, so the test follows whichever
// hosts the build sets.
TEST(FixedAddresses, AreHttpsOnTheirHosts) {
    const std::string trade(build::tradeHost);
    const std::string account(build::accountHost);
    const std::string rate(build::rateHost);
    // The start page and the keep-alive page are both this sold-orders list.
    const std::string soldOrders = "https://" + trade + "/trade/itemlist/list_sold_items.htm";
    EXPECT_EQ(startAddress(), soldOrders);
    EXPECT_EQ(keepAliveAddress(), soldOrders); // http:// before; cookies must not go in clear text
    EXPECT_EQ(accountPageAddress(), "https://" + account + "/my_taobao.htm");
    EXPECT_EQ(ratingManagerAddress(), "https://" + rate + "/myRate.htm");
    // Both query kinds share this address and its filter; they differ only in the POST body that
    // soldOrdersQuery builds.
    const std::string query = soldOrders + "?_fmt.q._0.c=I_HAS_NOT_COMMENT";
    EXPECT_EQ(queryAddress(QueryKind::bothUnrated), query);
    EXPECT_EQ(queryAddress(QueryKind::buyerRated), query); // http:// before; a POST would turn into a GET
    // Each key is the same place without its scheme or query string.
    EXPECT_EQ(accountPageKey(), account + "/my_taobao.htm");
    EXPECT_EQ(soldOrdersKey(), trade + "/trade/itemlist/list_sold_items.htm");
    EXPECT_EQ(ratingResultKey(), rate + "/remarkBuyer.htm");
}

TEST(FixedAddresses, EveryMarketplaceAddressUsesHttps) {
    const std::vector<std::string> addresses{startAddress(),
                                             keepAliveAddress(),
                                             accountPageAddress(),
                                             ratingManagerAddress(),
                                             queryAddress(QueryKind::bothUnrated),
                                             queryAddress(QueryKind::buyerRated),
                                             orderDetailAddress(QueryKind::bothUnrated, 1, "1"),
                                             orderDetailAddress(QueryKind::buyerRated, 1, "1"),
                                             ratingPageLink("1"),
                                             avatarAddress("img.market.test/a.jpg", "1", "n")};
    for (const std::string& address : addresses) {
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    }
}

// The body must match exactly, including the order of its pairs and the empty values.
TEST(SoldOrdersQuery, BothUnratedBodyByteForByte) {
    EXPECT_EQ(
        soldOrdersQuery(QueryKind::bothUnrated, 1, "123456789"),
        "event_submit_do_query=1&closeorder_flag=1&isArchive=false&isArchiveDefault=0&user_type=1&pageNum=1"
        "&order=desc&order_type=orderList&isQueryMore=&select_shop_name=&isOwnOfficialShop=false"
        "&sellerNumID=123456789&from_flag=&timeStamp=&sessionID=&authType=1&auctionTitle="
        "&bizOrderTimeBegin=&bizOrderHourBegin=00&bizOrderMinBegin=&bizOrderTimeEnd=&bizOrderHourEnd=00"
        "&bizOrderMinEnd=&buyerNick=&auctionStatus=ALL&commentStatus=I_HAS_NOT_COMMENT&bizOrderId="
        "&logisticsService=ALL&tradeDissension=ALL&auctionType=0&queryBizType=&shopName=All"
        "&action=itemlist/QueryAction");
}

// Against the bothUnrated body, this one has isQueryMore=false, bizOrderMinBegin/End=00 and
// commentStatus=OTHER_HAS_COMMENT. The page number 12 passes through as written.
TEST(SoldOrdersQuery, BuyerRatedBodyByteForByte) {
    EXPECT_EQ(
        soldOrdersQuery(QueryKind::buyerRated, 12, "42"),
        "event_submit_do_query=1&closeorder_flag=1&isArchive=false&isArchiveDefault=0&user_type=1&pageNum=12"
        "&order=desc&order_type=orderList&isQueryMore=false&select_shop_name=&isOwnOfficialShop=false"
        "&sellerNumID=42&from_flag=&timeStamp=&sessionID=&authType=1&auctionTitle="
        "&bizOrderTimeBegin=&bizOrderHourBegin=00&bizOrderMinBegin=00&bizOrderTimeEnd=&bizOrderHourEnd=00"
        "&bizOrderMinEnd=00&buyerNick=&auctionStatus=ALL&commentStatus=OTHER_HAS_COMMENT&bizOrderId="
        "&logisticsService=ALL&tradeDissension=ALL&auctionType=0&queryBizType=&shopName=All"
        "&action=itemlist/QueryAction");
}

// Splits on every '&' without decoding. An empty body gives one empty string, and "a&&b" gives
// "a", "" and "b".
std::vector<std::string> splitPairs(const std::string& body) {
    std::vector<std::string> pairs;
    std::size_t from = 0;
    // After each cut, from moves past the '&', so the next search starts after it.
    for (std::size_t at = body.find('&'); at != std::string::npos; at = body.find('&', from)) {
        pairs.push_back(body.substr(from, at - from));
        from = at + 1;
    }
    // The text after the last '&' (or the whole body if there is none) is the final pair.
    pairs.push_back(body.substr(from));
    return pairs;
}

// Page and seller are the same for both kinds, so only pairs that depend on the kind can differ.
TEST(SoldOrdersQuery, KindsDifferInExactlyFourPairs) {
    const auto both = splitPairs(soldOrdersQuery(QueryKind::bothUnrated, 3, "9"));
    const auto rated = splitPairs(soldOrdersQuery(QueryKind::buyerRated, 3, "9"));
    // 33 is the count of pairs in the literal bodies tested above.
    ASSERT_EQ(both.size(), 33u);
    ASSERT_EQ(rated.size(), 33u);
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < both.size(); ++i) {
        if (both[i] != rated[i]) {
            // Positions are stored 1-based: 9 is isQueryMore, 20 bizOrderMinBegin, 23
            // bizOrderMinEnd and 26 commentStatus.
            differing.push_back(i + 1);
        }
    }
    EXPECT_EQ(differing, (std::vector<std::size_t>{9, 20, 23, 26}));
}

// The '&' and '=' in the id are percent-encoded. The body still splits into 33 pairs, and the
// whole id stays in sellerNumID, which is pairs[11].
TEST(SoldOrdersQuery, HostileSellerIdCannotAddFields) {
    const auto pairs = splitPairs(soldOrdersQuery(QueryKind::bothUnrated, 1, "1&commentStatus=X"));
    ASSERT_EQ(pairs.size(), 33u);
    EXPECT_EQ(pairs[11], "sellerNumID=1%26commentStatus%3DX");
}

TEST(OrderDetailAddress, BothKinds) {
    const std::string trade(build::tradeHost);
    // The bothUnrated link adds fixed parameters after bizOrderId; the buyerRated link carries
    // bizOrderId alone.
    EXPECT_EQ(orderDetailAddress(QueryKind::bothUnrated, 10, "1234567890"),
              "https://" + trade +
                  "/trade/detail/trade_item_detail.htm?spm=a1z09.1.11.10.ZJDkqM&bizOrderId=1234567890"
                  "&class=detail-link&target=_blank&style=display:inline");
    EXPECT_EQ(orderDetailAddress(QueryKind::buyerRated, 10, "1234567890"),
              "https://" + trade + "/trade/detail/trade_item_detail.htm?bizOrderId=1234567890");
    // For buyerRated, the number argument does not change the address.
    EXPECT_EQ(orderDetailAddress(QueryKind::buyerRated, 1, "1"),
              orderDetailAddress(QueryKind::buyerRated, 7, "1"));
}

TEST(RatingPageLink, CarriesTheOrderNumber) {
    EXPECT_EQ(ratingPageLink("1234567890"),
              withHost("https://", build::rateHost, "/remark_buyer.jhtml?tradeID=1234567890"));
}

// '&', '=', '#' and space are encoded, so an order number cannot add parameters or a fragment. In
// the bothUnrated link, the encoded id runs straight into the fixed &class=detail-link.
TEST(PageValuesInAddresses, HostileOrderNumbersAreEncoded) {
    EXPECT_EQ(ratingPageLink("1&x=2#f"),
              withHost("https://", build::rateHost, "/remark_buyer.jhtml?tradeID=1%26x%3D2%23f"));
    EXPECT_EQ(orderDetailAddress(QueryKind::buyerRated, 1, "1 2"),
              withHost("https://", build::tradeHost, "/trade/detail/trade_item_detail.htm?bizOrderId=1%202"));
    const std::string both = orderDetailAddress(QueryKind::bothUnrated, 2, "5&class=x");
    EXPECT_NE(both.find("bizOrderId=5%26class%3Dx&class=detail-link"), std::string::npos) << both;
}

struct EncodeCase {
    const char* input;
    const char* expected;
};

class EncodePageValueCases : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodePageValueCases, Encodes) {
    EXPECT_EQ(encodePageValue(GetParam().input), GetParam().expected);
}

// Letters, digits and - . _ ~ stay as they are. Every other byte, including each UTF-8 byte of 中
// and CR and LF, becomes %XX in uppercase hex. Empty input stays empty.
INSTANTIATE_TEST_SUITE_P(Table, EncodePageValueCases,
                         testing::Values(EncodeCase{"1234567890", "1234567890"}, EncodeCase{"", ""},
                                         EncodeCase{"aZ09-._~", "aZ09-._~"}, EncodeCase{"a&b=c", "a%26b%3Dc"},
                                         EncodeCase{"#", "%23"}, EncodeCase{"%", "%25"},
                                         EncodeCase{"a b+", "a%20b%2B"}, EncodeCase{"/?", "%2F%3F"},
                                         EncodeCase{"中", "%E4%B8%AD"}, EncodeCase{"\r\n", "%0D%0A"}));

// name only labels the instantiated case, through avatarCaseName.
struct AvatarCase {
    const char* name;
    const char* path;
    const char* id;
    const char* nick;
    const char* expected;
};

// gtest takes each case's name from this; the names must be letters, digits or underscores, which
// the camelCase names are.
std::string avatarCaseName(const testing::TestParamInfo<AvatarCase>& param) {
    return param.param.name;
}

class AvatarAddressCases : public testing::TestWithParam<AvatarCase> {};

TEST_P(AvatarAddressCases, Rewrites) {
    EXPECT_EQ(avatarAddress(GetParam().path, GetParam().id, GetParam().nick), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AvatarAddressCases,
    testing::Values(
        AvatarCase{"idToNick", "img.market.test/avatar?userId=123&amp;width=80", "123", "卖家",
                   "https://img.market.test/avatar?userNick=%E5%8D%96%E5%AE%B6&width=80"},
        AvatarCase{"nickWithSeparatorsEncoded", "img.market.test/avatar?userId=123&amp;width=80", "123",
                   "卖家 & #1 +x",
                   "https://img.market.test/avatar?userNick=%E5%8D%96%E5%AE%B6%20%26%20%231%20%2Bx&width=80"},
        AvatarCase{"nickHoldingAmpKept", "p?userId=1", "1", "a&amp;b", "https://p?userNick=a%26amp%3Bb"},
        AvatarCase{"longerNumberKeepsItsTail", "p?userId=55", "5", "n", "https://p?userNick=n5"},
        AvatarCase{"shorterNumberNotRewritten", "p?userId=12&amp;a=1", "123", "n", "https://p?userId=12&a=1"},
        AvatarCase{"everyOccurrence", "p?userId=7&userId=7", "7", "x", "https://p?userNick=x&userNick=x"},
        AvatarCase{"insertedTextNotSearchedAgain", "p?userId=5", "5", "userId=5",
                   "https://p?userNick=userId%3D5"},
        AvatarCase{"caseSensitive", "p?userid=5&USERID=5", "5", "n", "https://p?userid=5&USERID=5"},
        AvatarCase{"ampRemovedEachTime", "p?a=1&amp;amp;b=2", "9", "n", "https://p?a=1&b=2"},
        AvatarCase{"ampJoinedAfterRemovalStays", "p?aamp;mp;", "9", "n", "https://p?amp;"},
        AvatarCase{"multiByteAroundNeedle", "图/userId=1图amp;", "1", "名",
                   "https://图/userNick=%E5%90%8D图"},
        AvatarCase{"noOccurrence", "img.market.test/a.png", "1", "n", "https://img.market.test/a.png"},
        AvatarCase{"emptyPath", "", "1", "n", "https://"}),
    avatarCaseName);

// The header line and the rating success page title are compared exactly.
TEST(HeaderTexts, AreFixed) {
    EXPECT_EQ(queryHeaderText, "Content-Type: application/x-www-form-urlencoded");
    EXPECT_EQ(ratingSuccessTitle, "评价成功 - 淘！我喜欢");
}

} // namespace
} // namespace quelbrin
