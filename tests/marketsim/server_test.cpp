// SPDX-License-Identifier: GPL-3.0-or-later
// The running simulator, reached as the program reaches it: by host name over TLS to loopback ports.
#include "marketclient.h"
#include "marketpages.h"
#include "simulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace quelbrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || (n == 1 && c < 0xc2) || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xc0) != 0x80)
                return false;
        if (n == 2 && c == 0xed && static_cast<unsigned char>(s[i + 1]) >= 0xa0)
            return false; // surrogates
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.running()) << "marketsim did not start on its ports";
        seller = sim.credentials();
        ASSERT_FALSE(seller.sellerId.empty());
    }

    // A client holding a session made through the control port.
    void signInQuietly() { client.addSessionCookie(sim.signIn()); }

    Simulator sim;
    MarketClient client;
    Credentials seller;
};

TEST_F(SimulatorTest, SignInRedirectsThereAndBackAndSetsADomainWideSecureHttpOnlyCookie) {
    auto first = client.get(startPage);
    ASSERT_TRUE(first.transferred) << first.error;
    EXPECT_EQ(first.status, 302);
    EXPECT_THAT(
        first.header("Location").value_or(""),
        StartsWith(
            "https://login.market.test/member/login.jhtml?redirectURL=https%3A%2F%2Ftrade.market.test"));

    auto login = client.get(*first.header("Location"));
    EXPECT_EQ(login.status, 200);
    EXPECT_THAT(login.body, HasSubstr(seller.login));
    EXPECT_THAT(login.body, HasSubstr(seller.password));

    auto wrong = client.signIn(startPage, seller.login, "wrong");
    EXPECT_EQ(wrong.status, 200);
    EXPECT_THAT(wrong.body, HasSubstr("login-error"));

    auto signedIn = client.signIn(startPage, seller.login, seller.password);
    EXPECT_EQ(signedIn.status, 302);
    EXPECT_EQ(signedIn.header("Location").value_or(""), startPage);
    std::string session;
    for (const auto& c : signedIn.headerValues("Set-Cookie"))
        if (c.rfind("mk_session=", 0) == 0)
            session = c;
    EXPECT_THAT(session, HasSubstr("; Domain=.market.test"));
    EXPECT_THAT(session, HasSubstr("; Path=/"));
    EXPECT_THAT(session, HasSubstr("; Secure"));
    EXPECT_THAT(session, HasSubstr("; HttpOnly"));

    auto page = client.get(startPage);
    EXPECT_EQ(page.status, 200);
    EXPECT_GT(page.body.size(), 200u * 1024);
    EXPECT_THAT(page.body, HasSubstr("target=\"_blank\""));
    EXPECT_THAT(page.body, HasSubstr("window.open("));
    EXPECT_THAT(page.body, Not(HasSubstr("订单块list")));
    // The same cookie serves every marketplace host.
    EXPECT_EQ(client.get("https://i.market.test/my_taobao.htm").status, 200);
    EXPECT_EQ(client.get("https://rate.market.test/myRate.htm").status, 200);

    EXPECT_TRUE(sim.expireSessions());
    EXPECT_EQ(client.get(startPage).status, 302);
}

TEST_F(SimulatorTest, PlainHttpMovesToHttpsWithoutPortKeepingPostBodies) {
    signInQuietly();
    struct Case {
        std::string url;
        bool post;
        long status;
        std::string location;
    } cases[] = {
        {"http://trade.market.test/trade/itemlist/list_sold_items.htm", false, 301, startPage},
        {"http://rate.market.test/remark_buyer.jhtml?tradeID=7", false, 301,
         "https://rate.market.test/remark_buyer.jhtml?tradeID=7"},
        {"http://trade.market.test/trade/itemlist/list_sold_items.htm?_fmt.q._0.c=I_HAS_NOT_COMMENT", true,
         307, queryUrl},
    };
    for (const auto& c : cases) {
        auto r = c.post ? client.post(c.url, "a=1") : client.get(c.url);
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_EQ(r.header("Location").value_or(""), c.location) << c.url;
    }
    // Followed, the buyer-rated query posted to http reaches the https page with its body.
    auto followed = client.post(
        "http://trade.market.test/trade/itemlist/list_sold_items.htm?_fmt.q._0.c=I_HAS_NOT_COMMENT",
        queryBody(true, 1, seller.sellerId), "application/x-www-form-urlencoded", true);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(orderNumbers(followed.body).size(), 15u);
}

TEST_F(SimulatorTest, QueriesPageByFifteenAndFilterByCommentStatus) {
    signInQuietly();
    for (auto [buyerRated, kind, pages] :
         {std::tuple{false, "bothUnrated", std::vector<std::size_t>{15, 15, 7, 0}},
          std::tuple{true, "buyerRated", std::vector<std::size_t>{15, 3}}}) {
        std::vector<std::string> seen;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            auto r = client.post(queryUrl, queryBody(buyerRated, static_cast<int>(p) + 1, seller.sellerId));
            ASSERT_EQ(r.status, 200) << kind << " page " << p + 1;
            EXPECT_THAT(r.body, HasSubstr("<!--begin 订单块list begin -->"));
            auto numbers = orderNumbers(r.body);
            EXPECT_EQ(numbers.size(), pages[p]) << kind << " page " << p + 1;
            seen.insert(seen.end(), numbers.begin(), numbers.end());
        }
        std::vector<std::string> expected;
        for (const auto& o : sim.openOrders(kind))
            expected.push_back(o.number);
        EXPECT_EQ(seen, expected) << kind; // newest deal first, each order once
    }
}

TEST_F(SimulatorTest, EachOrderNumberIsFollowedByItsBuyersNick) {
    signInQuietly();
    std::string pages;
    for (int p = 1; p <= 3; ++p)
        pages += client.post(queryUrl, queryBody(false, p, seller.sellerId)).body;
    int emptyNicks = 0;
    for (const auto& o : sim.openOrders("bothUnrated")) {
        auto at = pages.find("data-orderid=\"" + o.number + "\"");
        ASSERT_NE(at, std::string::npos) << o.number;
        EXPECT_EQ(between(pages.substr(at), "data-nick=\"", "\""), o.buyerNick);
        emptyNicks += o.buyerNick.empty();
    }
    EXPECT_EQ(emptyNicks, 1);
}

TEST_F(SimulatorTest, ABodyThatIsNotTheFormGetsAnErrorPageAndIsLoggedAsRejected) {
    signInQuietly();
    const std::string good = queryBody(false, 1, seller.sellerId);
    struct Case {
        const char* fault;
        std::string url;
        std::string body;
        std::string type;
    } cases[] = {
        {"trailing ampersand", queryUrl, good + "&", "application/x-www-form-urlencoded"},
        {"another seller's id", queryUrl, queryBody(false, 1, seller.sellerId + "0"),
         "application/x-www-form-urlencoded"},
        {"no query on the address", startPage, good, "application/x-www-form-urlencoded"},
        {"wrong content type", queryUrl, good, "text/plain"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sim.clearLog());
        auto r = client.post(c.url, c.body, c.type);
        EXPECT_EQ(r.status, 400) << c.fault;
        EXPECT_TRUE(orderNumbers(r.body).empty()) << c.fault;
        auto log = sim.requestLog();
        ASSERT_EQ(log.size(), 1u) << c.fault;
        EXPECT_TRUE(log[0].rejected) << c.fault;
        EXPECT_FALSE(log[0].reason.empty()) << c.fault;
        EXPECT_EQ(log[0].body, c.body) << c.fault;
    }
    ASSERT_TRUE(sim.clearLog());
    client.post(queryUrl, good);
    auto log = sim.requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].rejected) << log[0].reason;
}

TEST_F(SimulatorTest, DetailPagesShowTheDealTimeUnlessTheScenarioLeftItOut) {
    signInQuietly();
    int without = 0;
    for (const auto& o : sim.orders()) {
        if (o.kind == "sellerRated")
            continue;
        // The both-unrated address carries extra fields around the order number.
        std::string url =
            "https://trade.market.test/trade/detail/trade_item_detail.htm?spm=a1z09.1.11.4.ZJDkqM&"
            "bizOrderId=" +
            o.number + "&class=detail-link&target=_blank&style=display:inline";
        auto r = client.get(url);
        ASSERT_EQ(r.status, 200);
        std::string shown = between(r.body, "class=\"confirm-time\">", "</span>");
        if (o.hasDealTime) {
            EXPECT_EQ(shown, o.dealTime) << o.number;
        } else {
            EXPECT_THAT(r.body, Not(HasSubstr("class=\"confirm-time\">"))) << o.number;
            ++without;
        }
    }
    EXPECT_EQ(without, 3);
    EXPECT_THAT(client.get(detailUrl + "1").body, Not(HasSubstr("confirm-time\">")));
}

TEST_F(SimulatorTest, ALateAnswerRecordsTheRatingBeforeItsResultPageComes) {
    signInQuietly();
    auto open = sim.openOrders("buyerRated");
    auto target = std::find_if(open.begin(), open.end(), [](const OrderState& o) { return !o.expired; });
    ASSERT_NE(target, open.end());
    ASSERT_GT(
        sim.addFault({.route = "/remarkBuyer.htm", .kind = FaultKind::lateAnswer, .ms = 600000, .count = 1}),
        0);
    std::atomic<bool> answered = false;
    MarketResponse rated;
    std::thread post([&] {
        rated = client.post(rateResultUrl, "tradeID=" + target->number + "&rateResult=1&rateContent=ok");
        answered = true;
    });
    bool recorded = false;
    for (int i = 0; i < 400 && !recorded; ++i) {
        for (const OrderState& o : sim.orders())
            recorded = recorded || (o.number == target->number && o.rated);
        if (!recorded)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(recorded);
    EXPECT_FALSE(answered); // held until the faults are cleared
    ASSERT_TRUE(sim.clearFaults());
    post.join();
    EXPECT_EQ("<TITLE>" + between(rated.body, "<TITLE>", "</TITLE>") + "</TITLE>", successTitle);
}

TEST_F(SimulatorTest, AnOrderOfSeveralItemsIsRatedItemByItemInOneForm) {
    ASSERT_TRUE(sim.reset({.seed = 5, .bothUnrated = 10, .buyerRated = 4, .severalItems = 4}));
    signInQuietly();
    std::map<std::size_t, int> orderSizes;
    std::optional<OrderState> target;
    for (const OrderState& o : sim.orders()) {
        ++orderSizes[o.items.size()];
        if (o.items.size() == 3)
            target = o;
    }
    EXPECT_EQ(orderSizes[2], 2);
    EXPECT_EQ(orderSizes[3], 2);
    ASSERT_TRUE(target.has_value());
    EXPECT_FALSE(target->expired);
    const auto form = client.get("https://rate.market.test/remark_buyer.jhtml?tradeID=" + target->number);
    for (const char* k : {"1", "2", "3"}) {
        EXPECT_THAT(form.body, HasSubstr(std::string("name=\"rateResult_") + k + "\""));
        EXPECT_THAT(form.body, HasSubstr(std::string("<textarea name=\"rateContent_") + k + "\""));
    }
    // Every item needs its choice: one missing refuses the whole form.
    const std::string two = "tradeID=" + target->number + "&rateResult_1=1&rateContent_1=a&rateResult_2=0";
    EXPECT_THAT(client.post(rateResultUrl, two).body, HasSubstr("评价失败 - 请选择评价结果"));
    client.post(rateResultUrl, two + "&rateContent_2=b&rateResult_3=-1&rateContent_3=c");
    for (const OrderState& o : sim.orders()) {
        if (o.number != target->number)
            continue;
        EXPECT_TRUE(o.rated);
        ASSERT_EQ(o.items.size(), 3U);
        EXPECT_EQ(o.items[0].ratingResult + o.items[1].ratingResult + o.items[2].ratingResult,
                  "goodneutralbad");
        EXPECT_EQ(o.items[0].ratingComment + o.items[1].ratingComment + o.items[2].ratingComment, "abc");
    }
}

TEST_F(SimulatorTest, RatingSucceedsOnceAndTheOrderLeavesItsQuery) {
    signInQuietly();
    auto open = sim.openOrders("buyerRated");
    auto target = std::find_if(open.begin(), open.end(), [](const OrderState& o) { return !o.expired; });
    ASSERT_NE(target, open.end());

    auto form = client.get("http://rate.market.test/remark_buyer.jhtml?tradeID=" + target->number, true);
    EXPECT_EQ(form.status, 200);
    EXPECT_THAT(form.body, HasSubstr("action=\"https://rate.market.test/remarkBuyer.htm\""));
    EXPECT_THAT(form.body, HasSubstr("name=\"rateResult\""));

    auto rated =
        client.post(rateResultUrl, "tradeID=" + target->number + "&rateResult=1&rateContent=%E5%A5%BD");
    EXPECT_EQ(rated.effectiveUrl, rateResultUrl);
    EXPECT_EQ("<TITLE>" + between(rated.body, "<TITLE>", "</TITLE>") + "</TITLE>", successTitle);

    auto again = client.post(rateResultUrl, "tradeID=" + target->number + "&rateResult=1");
    std::string againTitle = between(again.body, "<TITLE>", "</TITLE>");
    EXPECT_FALSE(againTitle.empty());
    EXPECT_THAT(again.body, Not(HasSubstr(successTitle)));

    std::vector<std::string> left;
    for (int p = 1; p <= 2; ++p) {
        auto n = orderNumbers(client.post(queryUrl, queryBody(true, p, seller.sellerId)).body);
        left.insert(left.end(), n.begin(), n.end());
    }
    EXPECT_EQ(left.size(), 17u);
    EXPECT_EQ(std::count(left.begin(), left.end(), target->number), 0);
    auto states = sim.orders();
    auto state =
        std::find_if(states.begin(), states.end(), [&](auto& o) { return o.number == target->number; });
    ASSERT_NE(state, states.end());
    EXPECT_TRUE(state->rated);
}

TEST_F(SimulatorTest, FailedRatingsHaveTitlesOfTheirOwn) {
    signInQuietly();
    auto orders = sim.orders();
    auto expired = std::find_if(orders.begin(), orders.end(), [](auto& o) { return o.expired && !o.rated; });
    auto ratedBefore =
        std::find_if(orders.begin(), orders.end(), [](auto& o) { return o.kind == "sellerRated"; });
    auto open = std::find_if(orders.begin(), orders.end(), [](auto& o) { return !o.expired && !o.rated; });
    ASSERT_NE(expired, orders.end());
    ASSERT_NE(ratedBefore, orders.end());
    ASSERT_NE(open, orders.end());
    std::set<std::string> titles;
    for (const std::string& body :
         {"tradeID=" + expired->number + "&rateResult=1", "tradeID=" + ratedBefore->number + "&rateResult=-1",
          std::string("tradeID=42&rateResult=0"), "tradeID=" + open->number}) {
        auto r = client.post(rateResultUrl, body);
        std::string title = between(r.body, "<TITLE>", "</TITLE>");
        EXPECT_FALSE(title.empty()) << body;
        EXPECT_NE("<TITLE>" + title + "</TITLE>", successTitle) << body;
        titles.insert(title);
    }
    EXPECT_EQ(titles.size(), 4u);
    for (const auto& o : sim.orders()) {
        if (o.number == expired->number || o.number == open->number) {
            EXPECT_FALSE(o.rated) << o.number;
        }
    }
}

TEST_F(SimulatorTest, AvatarIsServedByNickAndTheRequestIsLogged) {
    signInQuietly();
    ASSERT_TRUE(sim.clearLog());
    std::string url =
        "https://img.market.test/avatar?userNick=" + percentEncode(seller.sellerNick) + "&size=80";
    auto png = client.get(url);
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.header("Content-Type").value_or(""), "image/png");
    EXPECT_EQ(png.body.substr(0, 4), "\x89PNG");
    ASSERT_TRUE(sim.setAvatarFormat("gif89a"));
    EXPECT_EQ(client.get(url).body.substr(0, 6), "GIF89a");
    EXPECT_EQ(client.get(url + "&fmt=bmp").body.substr(0, 2), "BM");
    auto log = sim.requestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].host, "img.market.test");
    EXPECT_EQ(log[0].target, "/avatar?userNick=" + percentEncode(seller.sellerNick) + "&size=80");
}

TEST_F(SimulatorTest, TheLogKeepsMethodVersionHeadersCookiesAndBody) {
    signInQuietly();
    ASSERT_TRUE(sim.clearLog());
    client.useHttp10(true);
    client.get("https://i.market.test/my_taobao.htm");
    client.useHttp10(false);
    client.post("https://trade.market.test/help/form.htm", "name=%E5%BC%A0&copy=1");
    auto log = sim.requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].scheme, "https");
    EXPECT_EQ(log[0].version, "HTTP/1.0");
    EXPECT_EQ(log[0].path, "/my_taobao.htm");
    EXPECT_EQ(log[0].status, 200);
    EXPECT_TRUE(log[0].cookie("mk_session").has_value());
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].version, "HTTP/1.1");
    EXPECT_EQ(log[1].body, "name=%E5%BC%A0&copy=1");
    EXPECT_EQ(log[1].header("content-type").value_or(""), "application/x-www-form-urlencoded");
}

TEST_F(SimulatorTest, ResetWithTheSameSeedGivesTheSameOrders) {
    auto before = sim.orders();
    ASSERT_TRUE(sim.reset({.seed = 2}));
    auto other = sim.orders();
    ASSERT_TRUE(sim.reset({.seed = 1}));
    auto after = sim.orders();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].number, after[i].number);
        EXPECT_EQ(before[i].buyerNick, after[i].buyerNick);
        EXPECT_EQ(before[i].offsetSeconds, after[i].offsetSeconds);
    }
    EXPECT_NE(before[0].number, other[0].number);
    ASSERT_TRUE(
        sim.reset({.seed = 3, .bothUnrated = 15, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0}));
    EXPECT_EQ(sim.orders().size(), 15u);
}

TEST_F(SimulatorTest, FaultsHitTheirRouteOnlyAfterAndAsOftenAsAsked) {
    signInQuietly();
    const std::string account = "https://i.market.test/my_taobao.htm";
    ASSERT_GT(
        sim.addFault(
            {.route = "/my_taobao.htm", .kind = FaultKind::status, .status = 503, .after = 1, .count = 2}),
        0);
    std::vector<long> statuses;
    for (int i = 0; i < 5; ++i)
        statuses.push_back(client.get(account).status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 503, 503, 200, 200}));
    EXPECT_EQ(client.get(startPage).status, 200);
    auto log = sim.requestLog();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1].fault, "status");
    EXPECT_EQ(log[3].fault, "");
}

TEST_F(SimulatorTest, EachFaultKindShowsAsTheClientSeesIt) {
    signInQuietly();
    const std::string route = "/trade/detail/trade_item_detail.htm";
    const std::string number = sim.openOrders("bothUnrated").front().number;
    const std::string url = detailUrl + number;

    struct Case {
        FaultKind kind;
        std::function<void(const MarketResponse&)> check;
    } cases[] = {
        {FaultKind::status,
         [](const MarketResponse& r) {
             EXPECT_EQ(r.status, 502);
             EXPECT_FALSE(r.body.empty());
         }},
        {FaultKind::empty,
         [](const MarketResponse& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(r.body.empty());
         }},
        {FaultKind::brokenUtf8,
         [](const MarketResponse& r) {
             EXPECT_FALSE(validUtf8(r.body));
             EXPECT_THAT(r.body, HasSubstr("class=\"confirm-time\">"));
         }},
        {FaultKind::huge,
         [](const MarketResponse& r) {
             EXPECT_EQ(r.body.size(), 10u * 1024 * 1024);
             EXPECT_THAT(r.body, HasSubstr("class=\"confirm-time\">"));
         }},
        {FaultKind::reset,
         [](const MarketResponse& r) {
             EXPECT_FALSE(r.transferred);
             EXPECT_GT(r.body.size(), 0u);
         }},
        {FaultKind::delay, [](const MarketResponse& r) { EXPECT_EQ(r.status, 200); }},
        {FaultKind::expire,
         [](const MarketResponse& r) {
             EXPECT_EQ(r.status, 302);
             EXPECT_THAT(r.header("Location").value_or(""), StartsWith("https://login.market.test/"));
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sim.reset({}));
        MarketClient fresh;
        fresh.addSessionCookie(sim.signIn());
        EXPECT_TRUE(validUtf8(fresh.get(url).body)) << faultKindName(c.kind);
        ASSERT_GT(sim.addFault({.route = route, .kind = c.kind, .ms = 300, .status = 502}), 0);
        auto r = fresh.get(url);
        SCOPED_TRACE(faultKindName(c.kind));
        c.check(r);
        auto log = sim.requestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().fault, faultKindName(c.kind));
    }
}

TEST_F(SimulatorTest, AStalledRequestNeverAnswersUntilReset) {
    signInQuietly();
    ASSERT_GT(sim.addFault({.route = "/my_taobao.htm", .kind = FaultKind::stall}), 0);
    client.setTimeoutMs(1500);
    auto r = client.get("https://i.market.test/my_taobao.htm");
    EXPECT_FALSE(r.transferred);
    EXPECT_EQ(r.status, 0);
    auto log = sim.requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].status, 0);
    EXPECT_EQ(log[0].fault, "stall");
    ASSERT_TRUE(sim.reset({}));
    MarketClient after;
    after.addSessionCookie(sim.signIn());
    EXPECT_EQ(after.get("https://i.market.test/my_taobao.htm").status, 200);
}

// The first open order inside its rating window, of the given kind.
std::optional<OrderState> openOrder(Simulator& sim, const std::string& kind, std::size_t skip = 0) {
    for (const OrderState& o : sim.openOrders(kind))
        if (!o.expired && skip-- == 0)
            return o;
    return std::nullopt;
}

TEST_F(SimulatorTest, EachRatingIsRecordedWithResultCommentAndTimeAndShownOnTheManagerPage) {
    signInQuietly();
    const auto good = openOrder(sim, "bothUnrated");
    const auto bad = openOrder(sim, "buyerRated");
    const auto elsewhere = openOrder(sim, "buyerRated", 1);
    ASSERT_TRUE(good && bad && elsewhere);
    // <b>"好"</b>, encoded as a browser posts it.
    client.post(rateResultUrl,
                "tradeID=" + good->number + "&rateResult=1&rateContent=%3Cb%3E%22%E5%A5%BD%22%3C%2Fb%3E");
    client.post(rateResultUrl, "tradeID=" + bad->number + "&rateResult=-1&rateContent=too+slow");
    EXPECT_TRUE(sim.rateOrder(elsewhere->number));
    // A second rating of the same order is refused and changes nothing.
    client.post(rateResultUrl, "tradeID=" + good->number + "&rateResult=0&rateContent=again");

    std::map<std::string, OrderState> byNumber;
    for (const OrderState& o : sim.orders())
        byNumber[o.number] = o;
    EXPECT_EQ(byNumber[good->number].ratingResult, "good");
    EXPECT_EQ(byNumber[good->number].ratingComment, "<b>\"好\"</b>");
    EXPECT_EQ(byNumber[good->number].ratedThrough, "form");
    EXPECT_EQ(byNumber[good->number].ratedAt.size(), 19u); // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(byNumber[bad->number].ratingResult, "bad");
    EXPECT_EQ(byNumber[bad->number].ratingComment, "too slow");
    EXPECT_EQ(byNumber[elsewhere->number].ratedThrough, "elsewhere");

    const std::string manager = client.get("https://rate.market.test/myRate.htm").body;
    EXPECT_THAT(manager, HasSubstr("<td>" + good->number + "</td>"));
    EXPECT_THAT(manager, HasSubstr("<td class=\"rate-result\">好评</td><td "
                                   "class=\"rate-comment\">&lt;b&gt;&quot;好&quot;&lt;/b&gt;</td>"));
    EXPECT_THAT(manager,
                HasSubstr("<td class=\"rate-result\">差评</td><td class=\"rate-comment\">too slow</td>"));
    EXPECT_THAT(manager, HasSubstr(byNumber[good->number].ratedAt));
}

TEST_F(SimulatorTest, TheRatingFormIsARealFormAndTheUnfamiliarFaultRedesignsIt) {
    signInQuietly();
    const auto target = openOrder(sim, "bothUnrated");
    ASSERT_TRUE(target);
    const std::string page = "https://rate.market.test/remark_buyer.jhtml?tradeID=" + target->number;
    ASSERT_GT(sim.addFault({.route = "/remark_buyer.jhtml", .kind = FaultKind::unfamiliarForm, .count = 1}),
              0);

    const std::string odd = client.get(page).body;
    EXPECT_THAT(odd, HasSubstr("<textarea name=\"feedbackText\""));
    EXPECT_THAT(odd, Not(HasSubstr("name=\"rateResult\"")));
    EXPECT_THAT(odd, Not(HasSubstr("好评")));

    const std::string usual = client.get(page).body;
    for (const char* part : {"type=\"radio\" name=\"rateResult\" value=\"1\"", ">好评", ">中评", ">差评",
                             "<textarea name=\"rateContent\"", "<button type=\"submit\"",
                             "action=\"https://rate.market.test/remarkBuyer.htm\""})
        EXPECT_THAT(usual, HasSubstr(part));
}

TEST_F(SimulatorTest, FaultsHitTheRatingRoutesAndCanBeNarrowedToAScheme) {
    signInQuietly();
    const auto target = openOrder(sim, "bothUnrated");
    ASSERT_TRUE(target);
    const std::string plain = "http://rate.market.test/remark_buyer.jhtml?tradeID=" + target->number;
    ASSERT_GT(sim.addFault({.route = "/remark_buyer.jhtml",
                            .kind = FaultKind::status,
                            .status = 500,
                            .count = 1,
                            .scheme = "https"}),
              0);
    EXPECT_EQ(client.get(plain).status, 301); // the plain request passes untouched
    EXPECT_EQ(client.get(plain, true).status, 500);
    EXPECT_EQ(client.get(plain, true).status, 200);

    ASSERT_GT(sim.addFault({.route = "/remark_buyer.jhtml", .kind = FaultKind::expire, .count = 1}), 0);
    const auto lapsed = client.get(plain, true);
    EXPECT_THAT(lapsed.effectiveUrl, StartsWith("https://login.market.test/"));
    signInQuietly();

    // The check stays until it is passed, so it comes last.
    ASSERT_GT(sim.addFault({.route = "/remarkBuyer.htm", .kind = FaultKind::verify, .count = 1}), 0);
    const auto checked = client.post(rateResultUrl, "tradeID=" + target->number + "&rateResult=1");
    EXPECT_THAT(checked.body, HasSubstr("/_____tmd_____/"));
    for (const OrderState& o : sim.orders()) {
        if (o.number == target->number) {
            EXPECT_FALSE(o.rated);
        }
    }
}

} // namespace
} // namespace quelbrin::test
