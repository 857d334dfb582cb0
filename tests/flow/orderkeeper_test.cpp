// SPDX-License-Identifier: GPL-3.0-or-later
// What a run learns is there at the next start: the last seller's lists before any sign-in, with
// their days left, counts and last-day watch; another seller's identity brings that seller's lists.
#include "fakes.h"

#include "../store/storefiles.h"
#include "flow/guardturn.h"
#include "flow/orderkeeper.h"
#include "market/addresses.h"
#include "market/readers.h"
#include "store/storewriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quelbrin::testing {
namespace {

// The 9 skipped characters are "&pageNum=" itself, and stoi reads the digits that follow, so
// "a=1&pageNum=2&b=3" gives 2; a body without the parameter counts as page 0.
int pageNumOf(const std::string& body) {
    const auto at = body.find("&pageNum=");
    return at == std::string::npos ? 0 : std::stoi(body.substr(at + 9));
}

// The flow over fakes, with a real store in a folder of the test's own.
struct KeptRig {
    FakePump pump;
    FakeBrowser browser;
    FakeControls controls;
    FakePages pages;
    FlowState state;
    OrderRowTable bothList;
    OrderRowTable buyerList;
    DateTime now = makeDateTime(2024, 5, 20, 12, 0, 0);
    std::int64_t clock = 1716177600; // the same moment, in seconds since the epoch
    // The writer owns the on-disk store at path, and the store reads the rig's clock.
    StoreWriter writer;
    // The keeper reads the time through lambdas on the rig, so a test that changes now after
    // construction is seen at once, as the last-day test does.
    OrderKeeper keeper;
    // Members are built in declaration order, and context() hands the flow a pointer to keeper, so
    // keeper and every field the context refers to must be declared above flow.
    PageFlow flow;

    explicit KeptRig(const std::string& path)
        : writer(std::make_unique<OrderStore>(path, clock), {}),
          keeper(OrderKeeper::Parts{state, controls, bothList, buyerList, writer, [this] { return now; },
                                    [this] { return clock; }}),
          flow(context(), bothList, buyerList) {
        // Pages the fake browser loads are passed to the flow, which is how timed page loads drive
        // the run.
        browser.handlers = &flow;
    }
    FlowContext context() {
        FlowContext c{browser, controls, pump, pages, state, [this] { return now; }};
        c.recorder = &keeper;
        return c;
    }

    // The seller is set before the keeper is told, because the keeper swaps the shown lists to the
    // seller in state.
    void signInAs(const std::string& seller) {
        state.sellerId = seller;
        keeper.identityPickedUp();
    }

    // One page of both-unrated orders, each with the deal time given (empty: none on its page).
    void collect(const std::vector<std::pair<std::string, std::string>>& orders) {
        // Only page 1 lists the orders, and every later page comes back empty, which ends the run;
        // each buyer is "nick" plus the order number, as the rating record expects.
        browser.onPost = [this, orders](const Post& post) {
            std::vector<std::pair<std::string, std::string>> listed;
            if (pageNumOf(post.body) == 1)
                for (const auto& order : orders)
                    listed.emplace_back(order.first, "nick" + order.first);
            const std::string html = resultPage(listed);
            // The result page arrives 300 ms after the post, so timed events queued earlier on the
            // pump run first.
            pump.after(300, [this, address = post.address, html] { browser.load(address, html); });
        };
        // A detail page is registered under every page number from 1 to one past the order count,
        // so it is found whichever page index the flow puts in the address; an empty deal time
        // gives a page with no deal time on it.
        for (std::size_t j = 1; j <= orders.size() + 1; ++j)
            for (const auto& [order, deal] : orders)
                pages.pages[orderDetailAddress(QueryKind::bothUnrated, static_cast<int>(j), order)] =
                    deal.empty() ? std::string("<html></html>") : detailPage(deal);
        flow.onBothUnratedClicked();
    }
};

const std::vector<std::pair<std::string, std::string>> fiveOrders{{"501", "2024-05-18 12:00:00"},
                                                                  {"502", "2024-05-10 00:00:00"},
                                                                  {"503", "2024-05-19 08:00:00"},
                                                                  {"504", "2024-05-12 06:00:00"},
                                                                  {"505", "2024-05-16 00:00:00"}};

} // namespace

TEST(OrderKeeper, TheLastSellersListsAreBackBeforeAnySignInAndARunReadsNoDetailAgain) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    std::vector<std::string> rowsBefore;
    {
        KeptRig first(path);
        // A fresh store has no last seller, so nothing is restored.
        EXPECT_FALSE(first.keeper.restoreLastSeller());
        first.signInAs("4242");
        first.collect(fiveOrders);
        ASSERT_EQ(first.bothList.rowCount(), 5);
        for (const OrderRow& row : first.bothList.rows())
            rowsBefore.push_back(row.orderNumber + "|" + row.buyerAccount + "|" + row.dealTimeText + "|" +
                                 row.daysLeftText);
    }
    KeptRig second(path);
    ASSERT_TRUE(second.keeper.restoreLastSeller());
    EXPECT_EQ(second.keeper.shownSeller(), "4242");
    std::vector<std::string> rowsAfter;
    for (const OrderRow& row : second.bothList.rows())
        rowsAfter.push_back(row.orderNumber + "|" + row.buyerAccount + "|" + row.dealTimeText + "|" +
                            row.daysLeftText);
    EXPECT_EQ(rowsAfter, rowsBefore);
    // rfind at position 0 checks only that the status starts with this text; the fetch time after
    // it varies.
    EXPECT_EQ(second.controls.lastStatus().rfind("已载入上次的订单：双方未评价5单（", 0), 0u)
        << second.controls.lastStatus();
    ASSERT_FALSE(second.controls.summaries.empty());
    EXPECT_NE(second.controls.summaries.back().find("双方未评价 5 单"), std::string::npos);
    EXPECT_EQ(second.controls.periods[Timer::daysLeft], daysLeftPeriod);
    // Nothing is enabled by the lists alone.
    EXPECT_TRUE(second.controls.enabledInOrder.empty());

    second.signInAs("4242");
    EXPECT_EQ(second.bothList.rowCount(), 5);
    second.collect(fiveOrders);
    // The deal times kept in the store are used again, so the second run fetches no detail page at
    // all.
    EXPECT_TRUE(second.pages.fetched.empty());
    EXPECT_EQ(second.bothList.rowCount(), 5);
}

TEST(OrderKeeper, AnotherSellersIdentityBringsThatSellersListsAndNeverMixesThem) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        KeptRig rig(path);
        rig.signInAs("1111");
        rig.collect({{"701", "2024-05-18 12:00:00"}});
        rig.signInAs("2222");
        // A seller with nothing stored yet gets empty lists, not the previous seller's rows.
        EXPECT_EQ(rig.bothList.rowCount(), 0);
        rig.collect({{"801", "2024-05-17 12:00:00"}, {"802", "2024-05-17 13:00:00"}});
        EXPECT_EQ(rig.bothList.rowCount(), 2);
        rig.signInAs("1111");
        ASSERT_EQ(rig.bothList.rowCount(), 1);
        EXPECT_EQ(rig.bothList.cellText(0, orderNumberColumn), "701");
        // Signing in as 2222 last makes 2222 the seller the next start restores.
        rig.signInAs("2222");
    }
    KeptRig again(path);
    ASSERT_TRUE(again.keeper.restoreLastSeller());
    EXPECT_EQ(again.keeper.shownSeller(), "2222");
    EXPECT_EQ(again.bothList.rowCount(), 2);
    EXPECT_EQ(again.bothList.findOrder("701"), -1);
}

// The seller switches while a run for another is going on: the run goes on for the seller it
// started for, under whom its orders are kept, and the lists become the new seller's after it.
TEST(OrderKeeper, ASellerSwitchDuringARunKeepsEachSellersOrdersUnderThatSeller) {
    const TempFolder home;
    KeptRig rig(home / "orders.sqlite3");
    rig.signInAs("2222");
    rig.collect({{"801", "2024-05-17 12:00:00"}});
    rig.signInAs("1111");
    const std::string account = "https://" + accountPageKey();
    // The account page names seller 2222 and loads at 100 ms, before the 300 ms result page of the
    // run that starts for 1111.
    rig.pages.pages[account] = accountPage("//img.market.test/b.png", "nickB", "2222");
    rig.pump.after(100, [&] { rig.browser.load(account, ""); }); // before the first result page
    const std::size_t postsBefore = rig.browser.posts.size();
    rig.collect(fiveOrders);

    EXPECT_EQ(rig.state.sellerId, "2222");
    ASSERT_GT(rig.browser.posts.size(), postsBefore);
    // Every post after the switch still carries 1111 and never 2222, so the run keeps the seller
    // it started for.
    for (std::size_t i = postsBefore; i < rig.browser.posts.size(); ++i) {
        const std::string& body = rig.browser.posts[i].body;
        EXPECT_NE(body.find("1111"), std::string::npos) << body;
        EXPECT_EQ(body.find("2222"), std::string::npos) << body;
    }
    EXPECT_EQ(rig.keeper.shownSeller(), "2222");
    ASSERT_EQ(rig.bothList.rowCount(), 1);
    EXPECT_EQ(rig.bothList.cellText(0, orderNumberColumn), "801");
    // The store keeps all five orders under 1111 and only 801 under 2222, with its deal time, so
    // the two sellers' orders never mix.
    const StoredSeller a = rig.writer.ask([](OrderStore& store) { return store.load("1111"); });
    const StoredSeller b = rig.writer.ask([](OrderStore& store) { return store.load("2222"); });
    EXPECT_EQ(a.bothUnrated.orders.size(), fiveOrders.size());
    ASSERT_EQ(b.bothUnrated.orders.size(), 1u);
    EXPECT_EQ(b.bothUnrated.orders[0].number, "801");
    EXPECT_EQ(b.bothUnrated.orders[0].dealTimeText, "2024-05-17 12:00:00");
}

// While a new identity's picture is fetched the seller is still the one before, and no run starts.
TEST(OrderKeeper, NoRunStartsWhileAnIdentityIsPickedUp) {
    const TempFolder home;
    KeptRig rig(home / "orders.sqlite3");
    rig.signInAs("1111");
    const std::string account = "https://" + accountPageKey();
    rig.pages.pages[account] = accountPage("//img.market.test/b.png", "nickB", "2222");
    std::string sellerDuringFetch;
    // The hook runs during each fetch; the account page itself is skipped, so the collect attempt
    // happens while the identity's picture is being fetched.
    rig.pages.whileFetching = [&](const std::string& url) {
        if (url == account)
            return;
        sellerDuringFetch = rig.state.sellerId;
        rig.collect(fiveOrders);
    };
    rig.browser.load(account, "");
    EXPECT_EQ(sellerDuringFetch, "1111");
    // No post was sent, so the collect made during the pick-up started no run.
    EXPECT_TRUE(rig.browser.posts.empty());
    EXPECT_EQ(rig.state.sellerId, "2222");
    EXPECT_EQ(rig.keeper.shownSeller(), "2222");
}

TEST(OrderKeeper, ARatedOrderAndOneTheMarketplaceStoppedListingStayGone) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        KeptRig rig(path);
        rig.signInAs("4242");
        rig.collect(fiveOrders);
        // 501 is rated in the program.
        rig.state.ratingSourceList = bothUnratedMarker;
        rig.state.ratingSourceOrder = "501";
        // The success page, together with the source list and order set above, removes 501 from
        // the list.
        rig.browser.load("https://" + ratingResultKey(), titledPage(std::string(ratingSuccessTitle)));
        EXPECT_EQ(rig.bothList.findOrder("501"), -1);
        // 502 is rated elsewhere: the next complete run no longer lists it.
        rig.collect({fiveOrders[2], fiveOrders[3], fiveOrders[4]});
        EXPECT_EQ(rig.bothList.rowCount(), 3);
    }
    KeptRig again(path);
    ASSERT_TRUE(again.keeper.restoreLastSeller());
    EXPECT_EQ(again.bothList.rowCount(), 3);
    EXPECT_EQ(again.bothList.findOrder("501"), -1);
    EXPECT_EQ(again.bothList.findOrder("502"), -1);
}

TEST(OrderKeeper, AnUnconfirmedRatingOutlivesARestartAndOnlyAPageReadSettlesIt) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    const std::string form = "<html><form><textarea></textarea></form></html>";
    const auto ratingPage = [](const std::string& order) {
        return "https://" + ratingPageKey() + "?tradeID=" + order;
    };
    {
        KeptRig rig(path);
        rig.signInAs("4242");
        rig.collect(fiveOrders);
        // Every form is submitted, and no result page ever comes back.
        rig.browser.onNavigate = [&](const std::string& address) {
            rig.pump.after(
                200, [&rig, address, form] { rig.browser.load("https://" + stripScheme(address), form); });
        };
        rig.browser.onFill = [](RatingResult, const std::string&, const std::function<void(FormFill)>& done) {
            done(FormFill::submitted);
        };
        RatingRequest request;
        request.orders = {
            {ListId::bothUnrated, "502"}, {ListId::bothUnrated, "504"}, {ListId::bothUnrated, "505"}};
        rig.flow.onRateOrders(request);
        EXPECT_EQ(rig.controls.lastStatus(), "已评0单，3单评价结果未确认");
    }
    {
        KeptRig again(path);
        ASSERT_TRUE(again.keeper.restoreLastSeller());
        // Only the three submitted orders come back marked unconfirmed after the restart; 501 and
        // 503 were never submitted.
        for (const char* order : {"501", "502", "503", "504", "505"})
            EXPECT_EQ(again.bothList.ratingUnconfirmed(again.bothList.findOrder(order)),
                      std::string(order) != "501" && std::string(order) != "503")
                << order;
        again.signInAs("4242");
        again.controls.statusTexts.clear();

        // No batch submits them again.
        RatingRequest request;
        request.orders = {{ListId::bothUnrated, "502"}, {ListId::bothUnrated, "504"}};
        again.flow.onRateOrders(request);
        // Orders still unconfirmed are not navigated to again, and the status counts them as
        // unconfirmed instead of rating them.
        EXPECT_TRUE(again.browser.navigations.empty());
        EXPECT_EQ(again.controls.lastStatus(), "已评0单，2单评价结果未确认");

        // The seller opens 502's page: its form is there again, so the submission never took.
        again.browser.load(ratingPage("502"), form);
        // The form shown again means the submission did not take, so the mark is cleared and the
        // order can be rated again.
        EXPECT_FALSE(again.bothList.ratingUnconfirmed(again.bothList.findOrder("502")));
        EXPECT_EQ(again.controls.lastStatus(), "订单号502的评价未生效，可以重新评价");
        // 504's page holds the marketplace's answer that it is rated.
        again.browser.load(
            ratingPage("504"),
            "<html><body><div class=\"error-box\" id=\"rate-unavailable\"><h2>您已评价过该订单。</h2>"
            "</div></body></html>");
        // The marketplace's already-rated message confirms the rating, so 504 leaves the list.
        EXPECT_EQ(again.bothList.findOrder("504"), -1);
        EXPECT_EQ(again.controls.lastStatus(), "订单号504的评价已确认，已从列表中移除");
        // 505 is no longer listed by a complete run: it was rated.
        again.collect({fiveOrders[0], fiveOrders[1], fiveOrders[2]});
        // 505 is left out of a complete run, which settles it as rated; 502 was settled earlier by
        // its page, so nothing stays unconfirmed.
        EXPECT_TRUE(again.state.ratingBatch.unconfirmed.empty());
    }
    KeptRig third(path);
    ASSERT_TRUE(third.keeper.restoreLastSeller());
    EXPECT_TRUE(third.state.ratingBatch.unconfirmed.empty());
    EXPECT_EQ(third.bothList.rowCount(), 3);
    for (int row = 0; row < third.bothList.rowCount(); ++row)
        EXPECT_FALSE(third.bothList.ratingUnconfirmed(row));
}

TEST(OrderKeeper, AnOrderThatReachedItsLastDayWhileClosedIsToldOnceAcrossRestarts) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        // Collected a day and a half before the others: 901 then had two days left, half a day at
        // the next start; 902 was past already.
        KeptRig rig(path);
        rig.now = makeDateTime(2024, 5, 19, 0, 0, 0);
        rig.signInAs("4242");
        rig.collect({{"901", "2024-05-06 00:00:00"}, {"902", "2024-04-30 12:00:00"}, fiveOrders[0]});
    }
    {
        KeptRig later(path);
        // The restored days left make 901 reach its last day, and the first refresh announces it;
        // a second refresh in the same run repeats nothing.
        later.keeper.restoreLastSeller();
        later.flow.refreshDaysLeft();
        ASSERT_EQ(later.controls.announcements.size(), 1u);
        EXPECT_NE(later.controls.announcements[0].second.find("901"), std::string::npos);
        later.flow.refreshDaysLeft();
        EXPECT_EQ(later.controls.announcements.size(), 1u);
    }
    KeptRig evenLater(path);
    evenLater.keeper.restoreLastSeller();
    // The told-once mark is kept in the store, so after another restart 901 is not announced
    // again.
    evenLater.flow.refreshDaysLeft();
    EXPECT_TRUE(evenLater.controls.announcements.empty());
}

TEST(OrderKeeper, AnIdentityThatIsNotANumberTakesNothingFromTheShownSellerAndKeepsNothing) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        KeptRig rig(path);
        rig.signInAs("4242");
        rig.collect(fiveOrders);
    }
    KeptRig rig(path);
    ASSERT_TRUE(rig.keeper.restoreLastSeller());
    rig.signInAs("seller-x");
    // An identity that is not a number clears the shown lists, but what it collects is never
    // stored.
    EXPECT_EQ(rig.bothList.rowCount(), 0);
    rig.collect({{"601", "2024-05-18 12:00:00"}});
    EXPECT_EQ(rig.bothList.rowCount(), 1);
    // flush lets the queued writes reach the store, so the count read below includes anything the
    // last collect might have written.
    rig.writer.flush();
    const StoredSeller kept = rig.writer.ask([](OrderStore& store) { return store.load("4242"); });
    // The five orders of 4242 are untouched by the run under "seller-x".
    EXPECT_EQ(kept.bothUnrated.orders.size(), 5u);
}

TEST(OrderKeeper, AWriteThatFailsIsToldOnceOnly) {
    const TempFolder home;
    KeptRig rig(home / "orders.sqlite3");
    // Three failures, of two kinds, produce one status text.
    rig.keeper.writeFailed(WriteResult::noRoom);
    rig.keeper.writeFailed(WriteResult::noRoom);
    rig.keeper.writeFailed(WriteResult::failed);
    EXPECT_EQ(rig.controls.statusTexts,
              std::vector<std::string>{"订单存档写入失败（磁盘已满或不可写），本次取到的订单只留在内存中"});
}

TEST(OrderKeeper, TheLoadedTextGivesEachListsTimeOfFetchingInTheSellersTimeZone) {
    // TZ is saved and restored around the test, and tzset makes the C time functions reread it, so
    // the times are formatted in Shanghai time.
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    StoredSeller stored;
    stored.sellerId = "1";
    stored.bothUnrated.orders.resize(30);
    stored.bothUnrated.lastCompleteRun = 1765600000; // 04:26:40 UTC, 12:26 in Shanghai
    stored.buyerRated.orders.resize(2);
    // With no complete run, buyerRated takes the newer of its two firstSeen values, 1765500000,
    // which the expected text shows as 12-12 08:40.
    stored.buyerRated.orders[0].firstSeen = 1765500000; // never complete: its newest order counts
    stored.buyerRated.orders[1].firstSeen = 1765400000;
    EXPECT_EQ(loadedListsText(stored),
              "已载入上次的订单：双方未评价30单（12-13 12:26获取），对方已评价2单（12-12 08:40获取）");
    stored.buyerRated = {};
    // An empty list shows its count with no fetch time.
    EXPECT_EQ(loadedListsText(stored), "已载入上次的订单：双方未评价30单（12-13 12:26获取），对方已评价0单");
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(OrderKeeper, RatingsExclusionsAndReadingTimesAreKeptAndComeBackIntoTheFlowState) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    const std::string form = "<html><form><textarea></textarea></form></html>";
    int recordChanges = 0;
    {
        KeptRig rig(path);
        // The callback counts each change to the rating record; the total is checked after the rig
        // is gone.
        rig.keeper.setRecordChanged([&recordChanges] { ++recordChanges; });
        rig.signInAs("4242");
        rig.state.sellerNick = "小店";
        rig.collect(fiveOrders);
        EXPECT_EQ(rig.state.dealTimeReadAt.size(), 5U);
        // Each deal time read in this run is stamped with the rig's clock.
        EXPECT_EQ(rig.state.dealTimeReadAt["501"], rig.clock);

        // The guard rates 502; the marketplace confirms it.
        rig.browser.onNavigate = [&](const std::string& address) {
            rig.pump.after(
                200, [&rig, address, form] { rig.browser.load("https://" + stripScheme(address), form); });
        };
        rig.browser.onFill = [&rig](RatingResult, const std::string&,
                                    const std::function<void(FormFill)>& done) {
            rig.pump.after(200, [&rig] {
                rig.browser.load("https://" + ratingResultKey(), titledPage(std::string(ratingSuccessTitle)));
            });
            done(FormFill::submitted);
        };
        RatingRequest request;
        request.orders = {{ListId::bothUnrated, "502"}};
        request.comment = "谢谢";
        request.by = RatedBy::guard;
        request.guardNow = [] { return GuardSettings{true, 12, "谢谢"}; };
        // In its last hours, as the guard only rates then.
        rig.bothList.setCellText(rig.bothList.findOrder("502"), dealTimeColumn, "2024-05-05 18:00:00");
        rig.flow.onRateOrders(request);
        ASSERT_EQ(rig.bothList.findOrder("502"), -1);

        // The seller rates 501 on its page by hand; what another order's form was sent with is not 501's.
        rig.state.ratingSourceList = bothUnratedMarker;
        rig.state.ratingSourceOrder = "501";
        // The sent form belongs to order 999, so 501's record entry takes neither its grade nor
        // its words: it shows grade 3 and empty words.
        rig.browser.sent = SentRating{"999", RatingResult::bad, "别的订单"};
        rig.browser.load("https://" + ratingResultKey(), titledPage(std::string(ratingSuccessTitle)));
        ASSERT_EQ(rig.bothList.findOrder("501"), -1);
        // And 504, whose form the page saw sent.
        rig.state.ratingSourceList = bothUnratedMarker;
        rig.state.ratingSourceOrder = "504";
        // This sent form matches 504, so its entry carries the neutral grade, shown as 1, and the
        // words "一般".
        rig.browser.sent = SentRating{"504", RatingResult::neutral, "一般"};
        rig.browser.load("https://" + ratingResultKey(), titledPage(std::string(ratingSuccessTitle)));
        ASSERT_EQ(rig.bothList.findOrder("504"), -1);

        rig.keeper.setExcluded({"503", "505"}, true);
        // Clearing 505 again leaves only 503 excluded, in the state, in the list and in the store.
        rig.keeper.setExcluded({"505"}, false);
        EXPECT_EQ(rig.state.excluded, OrderNumberSet{"503"});
        EXPECT_TRUE(rig.bothList.guardExcluded(rig.bothList.findOrder("503")));
        EXPECT_FALSE(rig.bothList.guardExcluded(rig.bothList.findOrder("505")));
    }
    // Submitted, settled, and the two hand ratings: each one told.
    EXPECT_EQ(recordChanges, 4);
    KeptRig again(path);
    ASSERT_TRUE(again.keeper.restoreLastSeller());
    EXPECT_EQ(again.state.excluded, OrderNumberSet{"503"});
    EXPECT_TRUE(again.bothList.guardExcluded(again.bothList.findOrder("503")));
    EXPECT_FALSE(again.bothList.guardExcluded(again.bothList.findOrder("505")));
    // 502 stays in guardTried after the restart, while dealTimeReadAt keeps only the still-listed
    // 503 and 505.
    EXPECT_EQ(again.state.guardTried, OrderNumberSet{"502"});
    EXPECT_EQ(again.state.dealTimeReadAt.size(), 2U);
    EXPECT_EQ(again.state.dealTimeReadAt["503"], again.clock);

    const std::vector<RecordedRating> record =
        again.writer.ask([](OrderStore& store) { return store.ratingRecord(); });
    // The record is newest first: the two hand ratings show way 0, and the guard's rating of 502
    // shows way 2 with its comment.
    ASSERT_EQ(record.size(), 3U);
    const auto entry = [](const RecordedRating& r) {
        return r.seller + " " + r.shop + " " + r.number + " " + r.buyer + " " +
               std::to_string(static_cast<int>(r.grade)) + " " + r.words + " " +
               std::to_string(static_cast<int>(r.way)) + " " + std::to_string(static_cast<int>(r.result));
    };
    // Same second: the later entry first.
    EXPECT_EQ(entry(record[0]), "4242 小店 504 nick504 1 一般 0 0");
    EXPECT_EQ(entry(record[1]), "4242 小店 501 nick501 3  0 0");
    EXPECT_EQ(entry(record[2]), "4242 小店 502 nick502 0 谢谢 2 0");
}

} // namespace quelbrin::testing
