// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages.h"
#include "queryform.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace marketsim {
namespace {

const std::string sellerId = "1753820471";

std::string body(OrderKind kind, const std::string& page = "1", const std::string& id = sellerId) {
    bool buyer = kind == OrderKind::buyerRated;
    return "event_submit_do_query=1&closeorder_flag=1&isArchive=false&isArchiveDefault=0&user_type=1&"
           "pageNum=" +
           page + "&order=desc&order_type=orderList&isQueryMore=" + (buyer ? "false" : "") +
           "&select_shop_name=&isOwnOfficialShop=false&sellerNumID=" + id +
           "&from_flag=&timeStamp=&sessionID=&authType=1&auctionTitle=&bizOrderTimeBegin=&bizOrderHourBegin="
           "00"
           "&bizOrderMinBegin=" +
           (buyer ? "00" : "") +
           "&bizOrderTimeEnd=&bizOrderHourEnd=00&bizOrderMinEnd=" + (buyer ? "00" : "") +
           "&buyerNick=&auctionStatus=ALL&commentStatus=" +
           (buyer ? "OTHER_HAS_COMMENT" : "I_HAS_NOT_COMMENT") +
           "&bizOrderId=&logisticsService=ALL&tradeDissension=ALL&auctionType=0&queryBizType=&shopName=All"
           "&action=itemlist/QueryAction";
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
}

TEST(QueryForm, AcceptsBothKindsWithPageNumber) {
    auto both = checkQueryForm(body(OrderKind::bothUnrated, "3"), sellerId);
    EXPECT_TRUE(both.valid) << both.reason;
    EXPECT_EQ(both.kind, OrderKind::bothUnrated);
    EXPECT_EQ(both.page, 3);
    auto buyer = checkQueryForm(body(OrderKind::buyerRated, "12"), sellerId);
    EXPECT_TRUE(buyer.valid) << buyer.reason;
    EXPECT_EQ(buyer.kind, OrderKind::buyerRated);
    EXPECT_EQ(buyer.page, 12);
}

TEST(QueryForm, RefusesEveryDeparture) {
    const std::string good = body(OrderKind::bothUnrated);
    const std::string buyer = body(OrderKind::buyerRated);
    struct Case {
        const char* fault;
        std::string body;
    } cases[] = {
        {"trailing ampersand", good + "&"},
        {"line break at the end", good + "\r\n"},
        {"extra field", good + "&x=1"},
        {"missing last field", good.substr(0, good.rfind('&'))},
        {"percent-encoded slash", replaced(good, "itemlist/QueryAction", "itemlist%2FQueryAction")},
        {"other seller", body(OrderKind::bothUnrated, "1", "1753820472")},
        {"empty seller", body(OrderKind::bothUnrated, "1", "")},
        {"page zero", body(OrderKind::bothUnrated, "0")},
        {"page with leading zero", body(OrderKind::bothUnrated, "01")},
        {"empty page", body(OrderKind::bothUnrated, "")},
        {"unknown comment status", replaced(good, "I_HAS_NOT_COMMENT", "ALL")},
        {"buyer-rated status with both-unrated fields",
         replaced(good, "commentStatus=I_HAS_NOT_COMMENT", "commentStatus=OTHER_HAS_COMMENT")},
        {"both-unrated status with buyer-rated fields",
         replaced(buyer, "commentStatus=OTHER_HAS_COMMENT", "commentStatus=I_HAS_NOT_COMMENT")},
        {"fields swapped",
         replaced(good, "closeorder_flag=1&isArchive=false", "isArchive=false&closeorder_flag=1")},
        {"upper-case key", replaced(good, "shopName=All", "ShopName=All")},
        {"empty body", ""},
    };
    for (const auto& c : cases) {
        auto form = checkQueryForm(c.body, sellerId);
        EXPECT_FALSE(form.valid) << c.fault;
        EXPECT_FALSE(form.reason.empty()) << c.fault;
    }
}

TEST(Scenario, SameSeedSameShopOtherSeedOtherShop) {
    std::time_t now = 1700000000;
    auto a = makeOrders({.seed = 5}, now);
    auto b = makeOrders({.seed = 5}, now + 3600);
    auto c = makeOrders({.seed = 6}, now);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].number, b[i].number);
        EXPECT_EQ(a[i].buyerNick, b[i].buyerNick);
        EXPECT_EQ(a[i].offsetSeconds, b[i].offsetSeconds);
        EXPECT_EQ(a[i].hasDealTime, b[i].hasDealTime);
    }
    EXPECT_NE(a[0].number, c[0].number);
}

TEST(Scenario, CountsNicksAndDealTimeSpread) {
    ScenarioCounts counts{.seed = 9, .bothUnrated = 37, .buyerRated = 18, .sellerRated = 4, .noDealTime = 3};
    auto orders = makeOrders(counts, 1700000000);
    ASSERT_EQ(orders.size(), 59u);
    auto count = [&](auto pred) { return std::count_if(orders.begin(), orders.end(), pred); };
    EXPECT_EQ(count([](const Order& o) { return o.kind == OrderKind::bothUnrated; }), 37);
    EXPECT_EQ(count([](const Order& o) { return o.kind == OrderKind::buyerRated; }), 18);
    EXPECT_EQ(count([](const Order& o) { return o.rated; }), 4);
    EXPECT_EQ(count([](const Order& o) { return !o.hasDealTime; }), 3);
    EXPECT_EQ(count([](const Order& o) { return o.buyerNick.empty(); }), 1);
    // A four-byte UTF-8 sequence is a character outside the BMP.
    EXPECT_GE(count([](const Order& o) {
                  return std::any_of(o.buyerNick.begin(), o.buyerNick.end(),
                                     [](char ch) { return (static_cast<unsigned char>(ch) & 0xf8) == 0xf0; });
              }),
              1);
    EXPECT_GE(count([](const Order& o) {
                  return std::any_of(o.buyerNick.begin(), o.buyerNick.end(),
                                     [](char ch) { return static_cast<unsigned char>(ch) >= 0xe0; });
              }),
              20);
    std::set<std::string> numbers;
    for (const auto& o : orders)
        numbers.insert(o.number);
    EXPECT_EQ(numbers.size(), orders.size());
    auto [lo, hi] = std::minmax_element(orders.begin(), orders.end(), [](const Order& x, const Order& y) {
        return x.offsetSeconds < y.offsetSeconds;
    });
    EXPECT_LT(lo->offsetSeconds, 3600);
    EXPECT_GT(hi->offsetSeconds, ratingWindowSeconds);
    EXPECT_TRUE(std::is_sorted(orders.begin(), orders.end(), [](const Order& x, const Order& y) {
        return x.offsetSeconds < y.offsetSeconds;
    }));
}

TEST(Scenario, DealTimeIsTheMarketplacesClockAtResetMinusOffset) {
    std::time_t now = 1700000000;
    auto orders = makeOrders({}, now);
    for (const auto& o : orders) {
        EXPECT_EQ(o.dealTime, formatMarketTime(now - static_cast<std::time_t>(o.offsetSeconds)));
        ASSERT_EQ(o.dealTime.size(), 19u);
        EXPECT_EQ(o.dealTime[4], '-');
        EXPECT_EQ(o.dealTime[10], ' ');
        EXPECT_EQ(o.dealTime[16], ':');
    }
}

TEST(Scenario, DealTimesAreInUtcPlusEightWhateverTheSimulatorsZone) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    // 1700000000 is 2023-11-14 22:13:20 UTC; 1711846800 is 2024-03-31 01:00:00 UTC, Berlin's switch.
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin", "UTC", "Asia/Shanghai"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(formatMarketTime(1700000000), "2023-11-15 06:13:20");
        EXPECT_EQ(formatMarketTime(1711846800), "2024-03-31 09:00:00");
    }
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Scenario, TheFirstAccountKeepsTheSeedAndEachOtherGetsOrdersOfItsOwn) {
    EXPECT_EQ(accountSeed(7, 0), 7u);
    const std::time_t now = 1750000000;
    std::set<std::string> numbers;
    std::size_t count = 0;
    for (int account = 0; account < 3; ++account) {
        ScenarioCounts counts;
        counts.seed = accountSeed(7, account);
        for (const Order& o : makeOrders(counts, now)) {
            numbers.insert(o.number);
            ++count;
        }
    }
    EXPECT_EQ(numbers.size(), count);
    EXPECT_NE(accountSeed(7, 1), accountSeed(8, 1));
}

// The window of an order made with offsetForTimeLeft closes that long after now, however long ago the
// scenario was reset.
TEST(Scenario, AnOrderAddedWithTimeLeftClosesThatLongAfterNow) {
    const std::time_t reset = 1750000000;
    struct Case {
        long long secondsLeft;
        std::time_t now;
    };
    for (const Case c :
         {Case{3 * 3600, reset}, Case{11 * 3600, reset + 5000}, Case{13 * 3600, reset + 86400},
          Case{30 * 3600, reset + 17}, Case{-7200, reset + 40}, Case{ratingWindowSeconds, reset + 9}}) {
        SCOPED_TRACE(c.secondsLeft);
        const long long offset = offsetForTimeLeft(c.secondsLeft, reset, c.now);
        const Order o = addedOrder("123456789012345678", OrderKind::bothUnrated, offset, reset, 1);
        const std::time_t closes = reset - static_cast<std::time_t>(o.offsetSeconds) + ratingWindowSeconds;
        EXPECT_EQ(closes - c.now, c.secondsLeft);
        EXPECT_EQ(o.dealTime, formatMarketTime(reset - static_cast<std::time_t>(offset)));
        ASSERT_EQ(o.items.size(), 1u);
        EXPECT_EQ(o.items[0].title, o.itemTitle);
        EXPECT_FALSE(o.rated);
    }
    EXPECT_TRUE(addedOrder("1", OrderKind::sellerRated, 0, reset, 2).rated);
}

TEST(Pages, AccountPageCarriesMarkerThenAvatarThenNickThenId) {
    Seller s{"demo_seller", "demo123", "晨光小铺", "1753820471"};
    std::string page = accountPage(s);
    auto marker = page.find("<!-- end vmcommon/mytaobao -->\r\n\n");
    ASSERT_NE(marker, std::string::npos);
    auto img = page.find("<img src=\"//", marker);
    ASSERT_NE(img, std::string::npos);
    EXPECT_EQ(page.substr(img + 12, page.find('"', img + 12) - img - 12),
              "img.market.test/avatar?userId=1753820471&amp;size=80");
    auto v1 = page.find("value=\"", img);
    auto v2 = page.find("value=\"", v1 + 1);
    EXPECT_EQ(page.substr(v1 + 7, page.find('"', v1 + 7) - v1 - 7), "晨光小铺");
    EXPECT_EQ(page.substr(v2 + 7, page.find('"', v2 + 7) - v2 - 7), "1753820471");
    EXPECT_GT(page.size(), 200u * 1024);
}

TEST(Pages, ResultTitleIsUpperCaseAndTellsOutcomesApart) {
    std::set<std::string> titles;
    for (auto outcome : {RatingOutcome::success, RatingOutcome::alreadyRated, RatingOutcome::windowExpired,
                         RatingOutcome::unknownOrder, RatingOutcome::incomplete}) {
        std::string page = ratingResultPage(outcome, "1");
        auto open = page.find("<TITLE>");
        ASSERT_NE(open, std::string::npos);
        titles.insert(page.substr(open + 7, page.find("</TITLE>") - open - 7));
    }
    EXPECT_EQ(titles.size(), 5u);
    EXPECT_TRUE(titles.count("评价成功 - 淘！我喜欢"));
}

TEST(Pages, PaddingReachesTheSizeAndKeepsTheEnd) {
    std::string page = padPage(errorPage(500, "x"), 1u << 20);
    EXPECT_EQ(page.size(), 1u << 20);
    EXPECT_NE(page.find("</body></html>"), std::string::npos);
}

} // namespace
} // namespace marketsim
