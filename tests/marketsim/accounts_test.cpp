// SPDX-License-Identifier: GPL-3.0-or-later
// Several seller accounts in one simulator: each signed-in client sees its own shop and nothing of
// another's, sessions end account by account, and orders can be added at a chosen time left.
#include "marketclient.h"
#include "marketpages.h"
#include "simulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>

namespace quelbrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string accountPage = "https://i.market.test/my_taobao.htm";
constexpr long long ratingWindowSeconds = 15LL * 86400;

// Every order number the both-unrated (or buyer-rated) query lists, page after page.
std::vector<std::string> listedNumbers(MarketClient& client, bool buyerRated, const std::string& sellerId) {
    std::vector<std::string> all;
    for (int page = 1; page < 50; ++page) {
        const auto numbers = orderNumbers(client.post(queryUrl, queryBody(buyerRated, page, sellerId)).body);
        all.insert(all.end(), numbers.begin(), numbers.end());
        if (numbers.size() < 15)
            break;
    }
    return all;
}

std::vector<std::string> numbersOf(const std::vector<OrderState>& orders) {
    std::vector<std::string> out;
    for (const auto& o : orders)
        out.push_back(o.number);
    return out;
}

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.running()) << "marketsim did not start on its ports";
        accounts = sim.accounts();
        ASSERT_GE(accounts.size(), 3u);
    }

    // A client of its own, signed in through the form as that account.
    std::unique_ptr<MarketClient> signedIn(const Credentials& account) {
        auto client = std::make_unique<MarketClient>();
        const auto r = client->signIn(startPage, account.login, account.password);
        EXPECT_EQ(r.status, 302) << account.login;
        return client;
    }

    Simulator sim;
    std::vector<Credentials> accounts;
};

TEST_F(AccountsTest, TheFirstAccountIsTheDemoSellerAndEveryAccountIsDistinct) {
    const Credentials first = sim.credentials();
    EXPECT_EQ(first.login, "demo_seller");
    EXPECT_EQ(first.password, "demo123");
    EXPECT_EQ(first.sellerNick, "晨光小铺");
    EXPECT_EQ(first.sellerId, "1753820471");
    EXPECT_EQ(accounts.front().sellerId, first.sellerId);
    std::set<std::string> logins, passwords, nicks, ids, numbers;
    std::size_t orderCount = 0;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Credentials& a = accounts[i];
        EXPECT_EQ(sim.credentials(static_cast<int>(i) + 1).login, a.login);
        EXPECT_EQ(a.sellerId.find_first_not_of("0123456789"), std::string::npos) << a.sellerId;
        logins.insert(a.login);
        passwords.insert(a.password);
        nicks.insert(a.sellerNick);
        ids.insert(a.sellerId);
        const auto orders = sim.orders(a.sellerId);
        EXPECT_FALSE(orders.empty()) << a.login;
        orderCount += orders.size();
        for (const auto& o : orders)
            numbers.insert(o.number);
    }
    EXPECT_EQ(logins.size(), accounts.size());
    EXPECT_EQ(passwords.size(), accounts.size());
    EXPECT_EQ(nicks.size(), accounts.size());
    EXPECT_EQ(ids.size(), accounts.size());
    // An order number belongs to one shop only.
    EXPECT_EQ(numbers.size(), orderCount);
    EXPECT_TRUE(sim.credentials(static_cast<int>(accounts.size()) + 1).login.empty());
}

TEST_F(AccountsTest, EachAccountSignedInSeesOnlyItsOwnShop) {
    ASSERT_TRUE(sim.reset({.seed = 5, .bothUnrated = 20, .buyerRated = 17}));
    std::vector<std::string> avatars;
    for (const Credentials& account : accounts) {
        SCOPED_TRACE(account.login);
        auto client = signedIn(account);

        const auto page = client->get(accountPage);
        ASSERT_EQ(page.status, 200);
        EXPECT_THAT(page.body, HasSubstr(account.sellerNick));
        EXPECT_THAT(page.body, HasSubstr("value=\"" + account.sellerId + "\""));
        for (const Credentials& other : accounts) {
            if (other.login != account.login) {
                EXPECT_THAT(page.body, Not(HasSubstr(other.sellerNick)));
            }
        }

        for (const bool buyerRated : {false, true}) {
            const auto own =
                numbersOf(sim.openOrders(buyerRated ? "buyerRated" : "bothUnrated", account.sellerId));
            ASSERT_FALSE(own.empty());
            EXPECT_EQ(listedNumbers(*client, buyerRated, account.sellerId), own);
        }
        // Another shop's seller id in the query is refused, its orders are unknown here.
        for (const Credentials& other : accounts) {
            if (other.login == account.login)
                continue;
            EXPECT_EQ(client->post(queryUrl, queryBody(false, 1, other.sellerId)).status, 400);
            const auto theirs = sim.openOrders("bothUnrated", other.sellerId).front();
            EXPECT_THAT(client->get(detailUrl + theirs.number).body, HasSubstr("该订单不存在"));
            EXPECT_THAT(
                client->get("https://rate.market.test/remark_buyer.jhtml?tradeID=" + theirs.number).body,
                Not(HasSubstr(theirs.buyerNick)));
        }
        const auto mine = sim.openOrders("bothUnrated", account.sellerId).at(2);
        EXPECT_THAT(client->get(detailUrl + mine.number).body, HasSubstr(mine.buyerNick));

        const auto avatar =
            client->get("https://img.market.test/avatar?userId=" + account.sellerId + "&size=80");
        ASSERT_EQ(avatar.status, 200);
        avatars.push_back(avatar.body);
    }
    EXPECT_EQ(std::set<std::string>(avatars.begin(), avatars.end()).size(), accounts.size())
        << "each shop has a picture of its own";
}

TEST_F(AccountsTest, ARatingThroughTheFormIsRecordedInTheSignedInAccountOnly) {
    const Credentials& hill = accounts.at(1);
    auto client = signedIn(hill);
    const auto target = sim.openOrders("bothUnrated", hill.sellerId).at(3);
    const auto firstBefore = sim.orders();
    ASSERT_TRUE(sim.clearLog());
    const auto rated =
        client->post(rateResultUrl, "tradeID=" + target.number + "&rateResult=0&rateContent=ok");
    EXPECT_THAT(rated.body, HasSubstr(successTitle));

    bool found = false;
    for (const auto& o : sim.orders(hill.sellerId)) {
        if (o.number != target.number)
            continue;
        found = true;
        EXPECT_TRUE(o.rated);
        EXPECT_EQ(o.ratingResult, "neutral");
        EXPECT_EQ(o.ratingComment, "ok");
        EXPECT_EQ(o.ratedThrough, "form");
    }
    EXPECT_TRUE(found);
    const auto firstAfter = sim.orders();
    ASSERT_EQ(firstAfter.size(), firstBefore.size());
    for (std::size_t i = 0; i < firstAfter.size(); ++i)
        EXPECT_EQ(firstAfter[i].rated, firstBefore[i].rated) << firstAfter[i].number;
    // The log tells whose session each request carried.
    EXPECT_EQ(sim.requestLog(hill.sellerId).size(), 1u);
    EXPECT_TRUE(sim.requestLog(accounts.front().sellerId).empty());
}

TEST_F(AccountsTest, ExpiringOneAccountLeavesTheOthersSignedIn) {
    std::vector<std::unique_ptr<MarketClient>> clients;
    for (const Credentials& account : accounts)
        clients.push_back(signedIn(account));
    const Credentials& expired = accounts.at(1);
    ASSERT_TRUE(sim.expireSessions(expired.sellerId));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(accounts[i].login);
        const auto r = clients[i]->get(accountPage);
        if (accounts[i].login == expired.login) {
            EXPECT_EQ(r.status, 302);
            EXPECT_THAT(r.header("Location").value_or(""), StartsWith("https://login.market.test/"));
        } else {
            EXPECT_EQ(r.status, 200);
            EXPECT_THAT(r.body, HasSubstr(accounts[i].sellerNick));
        }
    }
    ASSERT_TRUE(sim.expireSessions());
    for (std::size_t i = 0; i < accounts.size(); ++i)
        EXPECT_EQ(clients[i]->get(accountPage).status, 302) << accounts[i].login;
    EXPECT_FALSE(sim.expireSessions("1"));
}

TEST_F(AccountsTest, SigningInAsAnotherAccountReplacesTheSession) {
    MarketClient client;
    ASSERT_EQ(client.signIn(startPage, accounts[0].login, accounts[0].password).status, 302);
    EXPECT_THAT(client.get(accountPage).body, HasSubstr(accounts[0].sellerNick));
    ASSERT_EQ(
        client.signIn("https://login.market.test/member/login.jhtml", accounts[2].login, accounts[2].password)
            .status,
        302);
    int sessions = 0;
    for (const auto& line : client.cookieLines())
        sessions += line.find("\tmk_session\t") != std::string::npos;
    EXPECT_EQ(sessions, 1);
    const auto page = client.get(accountPage);
    EXPECT_THAT(page.body, HasSubstr(accounts[2].sellerNick));
    EXPECT_THAT(page.body, Not(HasSubstr(accounts[0].sellerNick)));
    // A control-port session is the named account's too.
    MarketClient quiet;
    quiet.addSessionCookie(sim.signIn(accounts[1].sellerId));
    EXPECT_THAT(quiet.get(accountPage).body, HasSubstr(accounts[1].sellerNick));
}

TEST_F(AccountsTest, ResettingOneAccountLeavesTheOthersAsTheyWere) {
    const auto firstBefore = numbersOf(sim.orders());
    const auto river = accounts.at(2);
    const auto riverBefore = numbersOf(sim.orders(river.sellerId));
    ASSERT_TRUE(sim.resetAccount(river.sellerId, {.seed = 1, .bothUnrated = 4, .buyerRated = 0}));
    EXPECT_EQ(numbersOf(sim.orders()), firstBefore);
    EXPECT_EQ(sim.openOrders("bothUnrated", river.sellerId).size(), 4u);
    // The same seed gives an account the same orders whether it is reset alone or with the rest.
    ASSERT_TRUE(sim.reset({}));
    EXPECT_EQ(numbersOf(sim.orders(river.sellerId)), riverBefore);
}

// An order whose window closes hours from now: listed, with its deal time on the detail page, and
// rated through the form like any other.
TEST_F(AccountsTest, OrdersAddedAtChosenHoursLeftAreListedShownAndRated) {
    ASSERT_TRUE(sim.reset({.seed = 3, .bothUnrated = 10, .buyerRated = 5}));
    auto client = signedIn(accounts[0]);
    const auto resetEpoch = sim.resetEpoch();
    ASSERT_TRUE(resetEpoch);
    struct Case {
        double hours;
        const char* kind;
    };
    const Case cases[] = {{3, "bothUnrated"},
                          {11, "bothUnrated"},
                          {13, "bothUnrated"},
                          {30, "bothUnrated"},
                          {0.5, "buyerRated"}};
    std::vector<std::string> added;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        const std::time_t now = std::time(nullptr);
        const std::string number = sim.addOrderWithHoursLeft(c.hours, {}, c.kind);
        ASSERT_EQ(number.size(), 18u);
        added.push_back(number);
        bool found = false;
        for (const auto& o : sim.orders()) {
            if (o.number != number)
                continue;
            found = true;
            EXPECT_EQ(o.kind, c.kind);
            EXPECT_FALSE(o.expired);
            const long long closes = *resetEpoch - o.offsetSeconds + ratingWindowSeconds;
            EXPECT_NEAR(static_cast<double>(closes - now), c.hours * 3600, 2.0);
            EXPECT_EQ(between(client->get(detailUrl + number).body, "class=\"confirm-time\">", "</span>"),
                      o.dealTime);
        }
        EXPECT_TRUE(found);
        const auto listed = listedNumbers(*client, std::string(c.kind) == "buyerRated", accounts[0].sellerId);
        EXPECT_NE(std::find(listed.begin(), listed.end(), number), listed.end());
        // Listed in deal order, newest first, among the scenario's own orders.
        EXPECT_EQ(listed, numbersOf(sim.openOrders(c.kind)));
    }

    const auto rated = client->post(rateResultUrl, "tradeID=" + added[0] + "&rateResult=-1&rateContent=late");
    EXPECT_THAT(rated.body, HasSubstr(successTitle));
    for (const auto& o : sim.orders()) {
        if (o.number == added[0]) {
            EXPECT_EQ(o.ratingResult, "bad");
            EXPECT_EQ(o.ratingComment, "late");
            EXPECT_EQ(o.ratedThrough, "form");
        }
    }

    // The marketplace's deal time moves: the detail page shows the new one, and a closed window refuses.
    const std::string moved = added[1];
    ASSERT_TRUE(sim.setHoursLeft(moved, -2));
    for (const auto& o : sim.orders()) {
        if (o.number == moved) {
            EXPECT_TRUE(o.expired);
            EXPECT_EQ(between(client->get(detailUrl + moved).body, "class=\"confirm-time\">", "</span>"),
                      o.dealTime);
        }
    }
    EXPECT_THAT(client->post(rateResultUrl, "tradeID=" + moved + "&rateResult=1").body,
                Not(HasSubstr(successTitle)));

    EXPECT_FALSE(sim.setHoursLeft("1", 3));
    EXPECT_TRUE(sim.addOrderWithHoursLeft(361).empty());
    EXPECT_TRUE(sim.addOrderWithHoursLeft(3, {}, "someKind").empty());
}

TEST_F(AccountsTest, AnOrderAddedToOneAccountIsNotAnothers) {
    const Credentials& hill = accounts.at(1);
    const std::string number = sim.addOrderWithHoursLeft(13, hill.sellerId);
    ASSERT_FALSE(number.empty());
    const auto hills = numbersOf(sim.orders(hill.sellerId));
    const auto firsts = numbersOf(sim.orders());
    EXPECT_NE(std::find(hills.begin(), hills.end(), number), hills.end());
    EXPECT_EQ(std::find(firsts.begin(), firsts.end(), number), firsts.end());
    auto first = signedIn(accounts[0]);
    EXPECT_THAT(first->get(detailUrl + number).body, HasSubstr("该订单不存在"));
    auto own = signedIn(hill);
    EXPECT_THAT(own->get(detailUrl + number).body, HasSubstr("class=\"confirm-time\">"));
}

} // namespace
} // namespace quelbrin::test
