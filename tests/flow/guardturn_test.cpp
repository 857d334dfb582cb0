// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "flow/guardturn.h"
#include "flow/ratingbatch.h"
#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/readers.h"
#include "orders/daysleft.h"
#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace quelbrin::testing {
namespace {

// The comment the guard is set to give; each rating it submits is checked against this text.
const std::string words = "买家付款及时，沟通顺畅，欢迎再次光临！";
// Where a lapsed sign-in lands: the fake browser loads it in place of a rating page, and a page
// reply ending here stands for a detail fetch that was sent to sign in.
const std::string signInAddress = "https://" + std::string(build::signInHost) + "/member/login.jhtml";

// The deal time, as a detail page prints it, of an order whose window closes hoursLeft after rig.now.
std::string dealTimeClosingIn(const Rig& rig, double hoursLeft) {
    // DateTime counts days, so the order is dealt ratingWindowDays before now, less hoursLeft:
    // with hoursLeft 3 the window shuts 0.125 days, three hours, after rig.now. A negative
    // hoursLeft gives a window already shut.
    const DateTime deal{rig.now.value - ratingWindowDays + hoursLeft / 24.0};
    using namespace std::chrono;
    // Epoch seconds moved by the market's UTC offset, then read as a plain clock, give the wall
    // time the marketplace prints.
    const sys_seconds wall{seconds(marketEpochSeconds(deal)) + marketUtcOffset};
    // Flooring to whole days splits the date from the time of day, which hh_mm_ss then breaks into
    // hours, minutes and seconds.
    const sys_days day = floor<days>(wall);
    const year_month_day date(day);
    const hh_mm_ss time(wall - day);
    char text[64];
    // The same "YYYY-MM-DD HH:MM:SS" form a detail page carries, so a list cell and a detail page
    // built from equal hours compare equal as text.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// The marketplace's rating pages for the guard's batch: every order shows its form, and its
// submission the success page, unless the sign-in has lapsed.
struct GuardMarket {
    // The browser callbacks below capture this market by pointer, so it must stay where it was
    // built and outlive every event it queues on the rig's pump.
    Rig& rig;
    // While set, every navigation ends on the sign-in form instead of a rating form.
    bool signedOut = false;
    // The order number of each rating page navigated to, in order, counting those that hit the
    // sign-in page.
    std::vector<std::string> opened;
    // The result and comment last filled in for each order.
    std::map<std::string, std::pair<RatingResult, std::string>> ratings;
    // The order of the latest navigation; a fill is booked to it, so a fill must follow its own
    // order's navigation.
    std::string current;

    // A seller id and nick mark someone as signed in; the guard does nothing while the id is
    // empty.
    explicit GuardMarket(Rig& r) : rig(r) {
        rig.state.sellerId = "4242";
        rig.state.sellerNick = "小店";
        rig.browser.onNavigate = [this](const std::string& address) {
            // The order number is the text after "tradeID=", which is eight characters long.
            current = address.substr(address.find("tradeID=") + 8);
            opened.push_back(current);
            // The page arrives 300 virtual ms later, so the flow sees it only by running the pump.
            rig.pump.after(300, [this, address] {
                if (signedOut)
                    return rig.browser.load(signInAddress,
                                            "<html><form><input name=TPL_username></form></html>");
                rig.browser.load("https://" + stripScheme(address),
                                 "<html><form><textarea></textarea></form></html>");
            });
        };
        rig.browser.onFill = [this](RatingResult result, const std::string& text,
                                    std::function<void(FormFill)> done) {
            // A second fill of the same order replaces the first.
            ratings[current] = {result, text};
            rig.pump.after(300, [this] {
                rig.browser.load("https://" + ratingResultKey(), titledPage(std::string(ratingSuccessTitle)));
            });
            // The form counts as submitted at once; the success page follows 300 virtual ms later.
            done(FormFill::submitted);
        };
    }

    // An order in list whose window closes hoursLeft from now, its deal time read readHoursAgo ago
    // (negative: when it was read is not known).
    void list(ListId id, const std::string& order, double hoursLeft, double readHoursAgo = 1) {
        // Each order goes to the end of the list, with its deal time cell written as a detail page
        // would show it.
        OrderRowTable& rows = rig.list(id);
        const int row = rows.insertOrder(rows.rowCount(), order);
        rows.setCellText(row, dealTimeColumn, dealTimeClosingIn(rig, hoursLeft));
        // The read time is kept in epoch seconds: readHoursAgo 48 stores 172800 seconds before
        // now. A negative value stores nothing, leaving the read time unknown.
        if (readHoursAgo >= 0)
            rig.state.dealTimeReadAt[order] =
                marketEpochSeconds(rig.now) - static_cast<std::int64_t>(readHoursAgo * 3600);
    }

    GuardTurn turn(int hours = 12) {
        // The guard is on, acts on orders closing within hours, and rates with words.
        GuardSettings settings{true, hours, words};
        // Each request the guard makes is kept and then passed to onRateOrders, the path the
        // seller's own batch takes.
        return rig.flow.onGuardTurn(settings, [this](const RatingRequest& request) {
            requests.push_back(request);
            rig.flow.onRateOrders(request);
        });
    }
    std::vector<RatingRequest> requests;
};

TEST(GuardTurn, RatesOnlyTheDueOrdersTheSellerLeftToItGoodWithTheChosenWordsOnce) {
    Rig rig;
    GuardMarket market(rig);
    // Only h3 and h11 pass every filter: h3-excluded is excluded, h13 and h30 close after 12
    // hours, h5-unconfirmed awaits confirmation, h7-tried was already tried and closed has shut.
    market.list(ListId::bothUnrated, "h3", 3);
    market.list(ListId::bothUnrated, "h3-excluded", 3);
    market.list(ListId::bothUnrated, "h13", 13);
    market.list(ListId::buyerRated, "h11", 11);
    market.list(ListId::buyerRated, "h30", 30);
    market.list(ListId::buyerRated, "h5-unconfirmed", 5);
    market.list(ListId::bothUnrated, "h7-tried", 7);
    market.list(ListId::bothUnrated, "closed", -1);
    rig.state.excluded.insert("h3-excluded");
    rig.state.ratingBatch.unconfirmed.insert("h5-unconfirmed");
    rig.state.guardTried.insert("h7-tried");

    const GuardTurn turn = market.turn(12);

    EXPECT_EQ(turn.rated, 2);
    EXPECT_EQ(turn.barrier, Barrier::none);
    // Both lists feed one request, h3 from the both-unrated list and h11 from the buyer-rated
    // list.
    EXPECT_EQ(market.opened, (std::vector<std::string>{"h3", "h11"}));
    for (const std::string order : {"h3", "h11"}) {
        EXPECT_EQ(market.ratings[order].first, RatingResult::good) << order;
        EXPECT_EQ(market.ratings[order].second, words) << order;
    }
    ASSERT_EQ(market.requests.size(), 1U);
    EXPECT_EQ(market.requests[0].by, RatedBy::guard);
    EXPECT_EQ(market.requests[0].orders[1].list, ListId::buyerRated);
    EXPECT_EQ(rig.bothList.findOrder("h3"), -1);
    EXPECT_EQ(rig.buyerList.findOrder("h11"), -1);
    EXPECT_EQ(rig.state.guardTried, (OrderNumberSet{"h3", "h11", "h7-tried"}));
    // Same pace as the seller's batch: one pause between the two orders.
    EXPECT_EQ(std::count(rig.pump.delays().begin(), rig.pump.delays().end(), RatingBatch::pauseBetweenOrders),
              1);

    // A turn later the rest is still not due or still the seller's.
    EXPECT_EQ(market.turn(12).rated, 0);
    // The second turn opens no page beyond the first two.
    EXPECT_EQ(market.opened.size(), 2U);
}

TEST(GuardTurn, ActsWithinTheHoursTheSellerChose) {
    struct Case {
        int hours;
        std::vector<std::string> opened;
    };
    // Each limit takes every order closing inside it: 6 hours takes h3 only, 24 hours adds h13,
    // and h30 is never taken.
    for (const Case& c : {Case{6, {"h3"}}, Case{12, {"h3", "h11"}}, Case{24, {"h3", "h11", "h13"}}}) {
        Rig rig;
        GuardMarket market(rig);
        for (const auto& [order, hours] :
             {std::pair{"h3", 3}, std::pair{"h11", 11}, std::pair{"h13", 13}, std::pair{"h30", 30}})
            market.list(ListId::bothUnrated, order, hours);
        market.turn(c.hours);
        EXPECT_EQ(market.opened, c.opened) << c.hours;
    }
}

TEST(GuardTurn, DoesNothingWhenOffOrWhileTheProgramIsBusy) {
    struct Case {
        const char* why;
        std::function<void(Rig&)> set;
        // Every case but "off" leaves the guard on and blocks it through the state instead.
        bool on = true;
    };
    for (const Case& c :
         {Case{"off", [](Rig&) {}, false}, Case{"run", [](Rig& r) { r.state.collectionRunning = true; }},
          Case{"batch", [](Rig& r) { r.state.ratingBatch.running = true; }},
          Case{"identity", [](Rig& r) { r.state.pickingUpIdentity = true; }},
          Case{"nobody signed in", [](Rig& r) { r.state.sellerId.clear(); }}}) {
        Rig rig;
        GuardMarket market(rig);
        market.list(ListId::bothUnrated, "h3", 3);
        c.set(rig);
        const GuardTurn turn = rig.flow.onGuardTurn(
            GuardSettings{c.on, 12, words}, [&](const RatingRequest& r) { rig.flow.onRateOrders(r); });
        EXPECT_EQ(turn.rated, 0) << c.why;
        EXPECT_EQ(turn.barrier, Barrier::none) << c.why;
        EXPECT_TRUE(market.opened.empty()) << c.why;
    }
}

TEST(GuardTurn, ReadsAStaleDealTimeAgainAndActsOnTheFreshOne) {
    Rig rig;
    GuardMarket market(rig);
    // Both due by their stored times; one was read two days ago, the other at a time not known.
    market.list(ListId::bothUnrated, "moved", 3, 48);
    // With no read time known, this one is fetched too; its page still says 4 hours, so it is
    // rated.
    market.list(ListId::buyerRated, "still-due", 4, -1);
    // Read an hour ago, so it is rated without a fetch.
    market.list(ListId::bothUnrated, "fresh", 5);
    const std::string movedAddress = orderDetailAddress(QueryKind::bothUnrated, 1, "moved");
    const std::string dueAddress = orderDetailAddress(QueryKind::buyerRated, 1, "still-due");
    rig.pages.pages[movedAddress] = detailPage(dealTimeClosingIn(rig, 40));
    rig.pages.pages[dueAddress] = detailPage(dealTimeClosingIn(rig, 4));

    const GuardTurn turn = market.turn(12);

    EXPECT_EQ(rig.pages.fetched, (std::vector<std::string>{movedAddress, dueAddress}));
    EXPECT_EQ(turn.looked, 2);
    // still-due, closing in 4 hours, is opened before fresh, closing in 5, though it sits in the
    // buyer-rated list.
    EXPECT_EQ(market.opened, (std::vector<std::string>{"still-due", "fresh"}));
    EXPECT_EQ(rig.bothList.cellText(rig.bothList.findOrder("moved"), dealTimeColumn),
              dealTimeClosingIn(rig, 40));
    // The fetch stamps the read time with now, and the order is not marked tried because it was
    // never rated.
    EXPECT_EQ(rig.state.dealTimeReadAt.at("moved"), marketEpochSeconds(rig.now));
    EXPECT_EQ(rig.state.guardTried.count("moved"), 0U);
}

// The seller shows another shop while the guard reads a stale deal time again: the lists are then
// that shop's, and nothing of them is rated with this shop's settings.
TEST(GuardTurn, ASwitchOfShopsDuringItsReadsRatesNothingOfTheOtherShop) {
    Rig rig;
    GuardMarket market(rig);
    market.list(ListId::bothUnrated, "stale", 3, 48);
    market.list(ListId::bothUnrated, "second-stale", 4, 48);
    rig.pages.pages[orderDetailAddress(QueryKind::bothUnrated, 1, "stale")] =
        detailPage(dealTimeClosingIn(rig, 3));
    // Runs inside the first detail fetch: the seller id changes and both rows give way to the
    // other shop's order, which closes in 2 hours.
    rig.pages.whileFetching = [&](const std::string&) {
        rig.state.sellerId = "5151";
        rig.bothList.deleteRow(0);
        rig.bothList.deleteRow(0);
        market.list(ListId::bothUnrated, "other-shops", 2);
    };
    const GuardTurn turn = market.turn(12);
    EXPECT_EQ(turn.rated, 0);
    EXPECT_TRUE(market.opened.empty());
    EXPECT_TRUE(market.ratings.empty());
    // One fetch only: second-stale is gone by then, and the other shop's order, though due, is not
    // taken up.
    EXPECT_EQ(rig.pages.fetched.size(), 1U);
}

TEST(GuardTurn, StopsHonestlyAtASignInOrCheckPage) {
    struct Case {
        const char* why;
        std::function<void(Rig&, GuardMarket&)> set;
        Barrier barrier;
        int opened;
    };
    const auto staleBehindSignIn = [](Rig& rig, GuardMarket& market) {
        market.list(ListId::bothUnrated, "stale", 2, -1);
        // An empty body ending at the sign-in address stands for a detail fetch sent to sign in.
        rig.pages.replies[orderDetailAddress(QueryKind::bothUnrated, 2, "stale")] = {
            {Bytes(), 200, signInAddress}};
    };
    for (const Case& c :
         {Case{"lapse already known", [](Rig&r, GuardMarket&) { r.state.signInLapsed = true; },
               Barrier::signIn, 0},
          Case{"check already known",
               [](Rig&r, GuardMarket&) {
                   r.state.signInLapsed = true;
                   // With a verification barrier on record the turn reports that barrier, not
                   // sign-in.
                   r.state.lastRunBarrier = Barrier::verification;
               },
               Barrier::verification, 0},
          Case{"rating page", [](Rig&, GuardMarket&m) { m.signedOut = true; }, Barrier::signIn, 1},
          Case{"detail page", staleBehindSignIn, Barrier::signIn, 0}}) {
        Rig rig;
        GuardMarket market(rig);
        market.list(ListId::bothUnrated, "h3", 3);
        c.set(rig, market);
        const GuardTurn turn = market.turn(12);
        EXPECT_EQ(turn.barrier, c.barrier) << c.why;
        EXPECT_EQ(turn.rated, 0) << c.why;
        EXPECT_TRUE(market.ratings.empty()) << c.why;
        EXPECT_EQ(static_cast<int>(market.opened.size()), c.opened) << c.why;
        // Known as a lapse, so the next sign-in is picked up as one.
        EXPECT_TRUE(rig.state.signInLapsed) << c.why;
        // Not tried: once the seller is back the guard still sees to it.
        EXPECT_EQ(rig.state.guardTried.count("h3"), 0U) << c.why;
    }
}

TEST(GuardTurn, QuietWhenNothingIsDueEvenWithTheSignInLapsed) {
    Rig rig;
    GuardMarket market(rig);
    market.list(ListId::bothUnrated, "h30", 30);
    rig.state.signInLapsed = true;
    // No order is within 12 hours, so the turn never reaches the marketplace to meet the lapse.
    EXPECT_EQ(market.turn(12).barrier, Barrier::none);
}

TEST(GuardTiming, ActsOnlyWhenOnAndNeitherTheSellerNorTheProgramIsBusy) {
    constexpr std::int64_t minute = AutoCollectTimings::minute;
    struct Case {
        const char* why;
        bool on;
        AutoCollectConditions conditions;
        GuardStep step;
    };
    // The last condition field is set against these two minutes: three minutes since then acts,
    // one minute waits.
    const GuardTiming timing(2 * minute);
    for (const Case& c : {
             Case{"free", true, {true, false, false, false, 3 * minute}, GuardStep::act},
             // The turn itself tells a lapse, and only when something is due.
             Case{"lapsed", true, {true, true, false, false, 3 * minute}, GuardStep::act},
             Case{"off", false, {true, false, false, false, 3 * minute}, GuardStep::off},
             Case{"nobody signed in", true, {false, false, false, false, 3 * minute}, GuardStep::off},
             Case{"run or batch", true, {true, false, true, false, 3 * minute}, GuardStep::wait},
             Case{"rating page open", true, {true, false, false, true, 3 * minute}, GuardStep::wait},
             Case{"seller at the window", true, {true, false, false, false, minute}, GuardStep::wait},
         })
        EXPECT_EQ(timing.onOccasion(c.on, c.conditions), c.step) << c.why;
}

TEST(GuardTiming, TellsWhatWasRatedAndALapseOnceThenWaitsForTheNextSignIn) {
    GuardTiming timing(0);
    // Signed in, not lapsed, nothing running, no rating page open.
    const AutoCollectConditions free{true, false, false, false, 0};

    EXPECT_TRUE(timing.onTurnTaken(GuardTurn{}, "小店", 12).empty());
    // The second field is the rated count, as the notice text shows.
    const std::vector<GuardNotice> rated = timing.onTurnTaken(GuardTurn{0, 3, Barrier::none}, "小店", 12);
    ASSERT_EQ(rated.size(), 1U);
    EXPECT_EQ(rated[0].text, "已自动好评3单（店铺“小店”，剩余不足12小时）");
    EXPECT_TRUE(rated[0].opensRecord);

    // A turn that rated and then hit a barrier gives both notices, the rating one first.
    const std::vector<GuardNotice> stopped = timing.onTurnTaken(GuardTurn{0, 1, Barrier::signIn}, "小店", 6);
    ASSERT_EQ(stopped.size(), 2U);
    EXPECT_EQ(stopped[0].text, "已自动好评1单（店铺“小店”，剩余不足6小时）");
    EXPECT_EQ(stopped[1].title, "临期自动好评未完成");
    EXPECT_EQ(stopped[1].text, "临期自动好评未完成：" + barrierAdvice(Barrier::signIn));
    EXPECT_FALSE(stopped[1].opensRecord);
    // Once a lapse has been told, the guard stays off even with the conditions free.
    EXPECT_EQ(timing.onOccasion(true, free), GuardStep::off);
    // However often it is asked meanwhile, the lapse is told once.
    EXPECT_TRUE(timing.onTurnTaken(GuardTurn{0, 0, Barrier::verification}, "小店", 12).empty());

    timing.onSignedIn();
    // A sign-in clears that, so the next barrier is told again.
    EXPECT_EQ(timing.onOccasion(true, free), GuardStep::act);
    EXPECT_EQ(timing.onTurnTaken(GuardTurn{0, 0, Barrier::verification}, "小店", 12).size(), 1U);
}

// Minute ticks over virtual time with the sign-in lapsed: one look at the marketplace, one notice,
// no retry until the seller has signed in again.
TEST(GuardTiming, NoRetryLoopOverALapse) {
    Rig rig;
    GuardMarket market(rig);
    market.signedOut = true;
    market.list(ListId::bothUnrated, "h3", 3);
    GuardTiming timing(0);
    std::vector<GuardNotice> told;
    // Each tick queues the next one minute on, whatever it did, so the pump always holds one.
    std::function<void()> tick = [&] {
        // The lapse flag comes from the live state, which the turn itself sets on meeting the
        // sign-in page.
        if (timing.onOccasion(true, {true, rig.state.signInLapsed, false, false, 0}) == GuardStep::act) {
            const std::vector<GuardNotice> notices = timing.onTurnTaken(market.turn(12), "小店", 12);
            told.insert(told.end(), notices.begin(), notices.end());
        }
        rig.pump.after(60000, tick);
    };
    rig.pump.after(60000, tick);
    // Thirty minutes of virtual time run thirty ticks, yet only the first reaches the marketplace.
    rig.pump.delayProcessingEvents(30 * 60000);
    EXPECT_EQ(market.opened.size(), 1U);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].title, "临期自动好评未完成");

    // Back: the order is rated at the next tick.
    market.signedOut = false;
    rig.state.signInLapsed = false;
    timing.onSignedIn();
    // Two minutes cover the next tick, which now finds the rating form and rates h3.
    rig.pump.delayProcessingEvents(2 * 60000);
    EXPECT_EQ(market.ratings.count("h3"), 1U);
    ASSERT_EQ(told.size(), 2U);
    // Only the rating notice is added, since this turn met no barrier.
    EXPECT_EQ(told[1].text, "已自动好评1单（店铺“小店”，剩余不足12小时）");
}

} // namespace
} // namespace quelbrin::testing
