// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own readers and addresses against live simulator pages.
#include "market/addresses.h"
#include "market/readers.h"
#include "marketclient.h"
#include "simulator.h"

#include <gtest/gtest.h>

namespace quelbrin {
namespace {

using test::MarketClient;
using test::Simulator;

class LivePages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.running());
        client.addSessionCookie(sim.signIn());
        seller = sim.credentials();
    }

    Simulator sim;
    MarketClient client;
    test::Credentials seller;
};

TEST_F(LivePages, IdentityFromTheAccountPageLeadsToTheAvatar) {
    auto page = client.get(accountPageAddress());
    ASSERT_EQ(page.status, 200);
    auto identity = readSellerIdentity(page.body);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->nick, seller.sellerNick);
    EXPECT_EQ(identity->id, seller.sellerId);
    std::string address = avatarAddress(identity->avatarPath, identity->id, identity->nick);
    // The nick travels percent-encoded.
    EXPECT_EQ(address, "https://img.market.test/avatar?userNick=" + test::percentEncode(seller.sellerNick) +
                           "&size=80");
    auto avatar = client.get(address);
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.body.substr(0, 4), "\x89PNG");
    EXPECT_EQ(stripScheme(accountPageAddress()), accountPageKey());
}

TEST_F(LivePages, QueryPagesGiveEveryOrderPairThenAShortLastPage) {
    for (auto [kind, name] :
         {std::pair{QueryKind::bothUnrated, "bothUnrated"}, std::pair{QueryKind::buyerRated, "buyerRated"}}) {
        std::vector<OrderPair> all;
        for (int page = 1;; ++page) {
            auto r = client.post(queryAddress(kind), soldOrdersQuery(kind, page, seller.sellerId));
            ASSERT_EQ(r.status, 200) << name << " page " << page;
            auto pairs = readOrderPairs(r.body);
            ASSERT_TRUE(pairs.has_value()) << name << " page " << page;
            all.insert(all.end(), pairs->begin(), pairs->end());
            if (pairs->size() < 15)
                break;
            ASSERT_LT(page, 10);
        }
        auto expected = sim.openOrders(name);
        ASSERT_EQ(all.size(), expected.size()) << name;
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].orderNumber, expected[i].number);
            EXPECT_EQ(all[i].buyerNick, expected[i].buyerNick);
        }
    }
    for (const auto& entry : sim.requestLog())
        EXPECT_FALSE(entry.rejected) << entry.reason;
}

TEST_F(LivePages, DetailAddressesOfBothKindsGiveTheDealTime) {
    int row = 0;
    for (auto [kind, name] :
         {std::pair{QueryKind::bothUnrated, "bothUnrated"}, std::pair{QueryKind::buyerRated, "buyerRated"}}) {
        for (const auto& o : sim.openOrders(name)) {
            auto r = client.get(orderDetailAddress(kind, ++row, o.number));
            ASSERT_EQ(r.status, 200);
            auto deal = readDealTime(r.body);
            if (o.hasDealTime)
                EXPECT_EQ(deal.value_or("none"), o.dealTime) << o.number;
            else
                EXPECT_FALSE(deal.has_value()) << o.number;
        }
    }
}

TEST_F(LivePages, RatingResultTitlesTellSuccessFromFailure) {
    auto open = sim.openOrders("bothUnrated");
    auto target = std::find_if(open.begin(), open.end(), [](auto& o) { return !o.expired; });
    ASSERT_NE(target, open.end());
    auto form = client.get(ratingPageLink(target->number), true);
    ASSERT_EQ(form.status, 200);
    auto rated = client.post("https://" + ratingResultKey(),
                             "tradeID=" + target->number + "&rateResult=1&rateContent=ok");
    EXPECT_EQ(stripScheme(rated.effectiveUrl), ratingResultKey());
    EXPECT_EQ(readPageTitle(rated.body).value_or(""), ratingSuccessTitle);
    auto again = client.post(rated.effectiveUrl, "tradeID=" + target->number + "&rateResult=1");
    auto title = readPageTitle(again.body);
    ASSERT_TRUE(title.has_value());
    EXPECT_NE(*title, ratingSuccessTitle);
}

} // namespace
} // namespace quelbrin
