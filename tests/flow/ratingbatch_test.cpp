// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "flow/guardturn.h"
#include "flow/ratingbatch.h"
#include "market/addresses.h"
#include "market/readers.h"
#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

#include <deque>

namespace quelbrin::testing {
namespace {

// What the marketplace shows when an order's rating page is opened.
enum class Shown {
    form,         // its rating form
    alreadyRated, // word that the order is rated
    failed,       // an error status
    signIn,       // a redirect to the sign-in host
    verification, // the human check in place of the page
    unfamiliar,   // a form the script cannot read
    noForm,       // a page with no form at all
    silent,       // nothing ever comes
};

// What comes back after the form was submitted.
enum class Answer { success, refused, failed, signIn, silent };

// Every answer the market gives to a submitted form is loaded under this address.
const std::string resultAddress = "https://" + ratingResultKey();
// The comment every listOrders request carries, so the tests can check it reached the form.
const std::string comment = "买家付款及时，沟通顺畅，欢迎再次光临！";

std::string https(const std::string& key) {
    return "https://" + key;
}

// Returns everything after "tradeID=", which assumes that parameter comes last in the address.
std::string numberIn(const std::string& address) {
    return address.substr(address.find("tradeID=") + 8);
}

// The marketplace's side of a batch, answering after a latency in virtual time.
struct RatingMarket {
    // The marketplace's side of a batch. A navigation is answered with a page after latency ms in
    // the pump's virtual time, and a fill with a result page after the same wait.
    Rig& rig;
    // Milliseconds of virtual time between a request and the page that answers it.
    int latency = 300;
    std::map<std::string, std::deque<Shown>> shown; // per order, one per opening; form when none left
    std::map<std::string, Answer> answers;          // per order; success when none
    std::vector<std::string> submitted;             // orders whose form was posted, in order
    // The result and comment given to each order whose answer is success.
    std::map<std::string, std::pair<RatingResult, std::string>> ratings;
    std::function<void(const std::string&)> whileShowing; // runs as an order's page is shown
    // The order whose page was shown most recently; fill acts on it.
    std::string current;
    // What the current page is, so that fill can refuse an unfamiliar form or a page with no form.
    Shown currentPage = Shown::form;

    // Gives the rig an identity, because a batch without one is refused, and sends the browser's
    // navigations and form fills to this market.
    explicit RatingMarket(Rig& r) : rig(r) {
        rig.state.sellerId = "4242";
        rig.browser.onNavigate = [this](const std::string& address) { open(address); };
        rig.browser.onFill = [this](RatingResult result, const std::string& text,
                                    std::function<void(FormFill)> done) {
            fill(result, text, std::move(done));
        };
    }

    // Schedules the event on the rig's pump after the latency.
    void later(std::function<void()> event) { rig.pump.after(latency, std::move(event)); }

    // Takes the next queued kind of page for the order, or a form when none is queued, and shows
    // it after the latency. Whatever scheme was asked for, the page is loaded under https.
    void open(const std::string& address) {
        const std::string order = numberIn(address);
        Shown page = Shown::form;
        if (auto queued = shown.find(order); queued != shown.end() && !queued->second.empty()) {
            page = queued->second.front();
            queued->second.pop_front();
        }
        const std::string secure = https(stripScheme(address));
        later([this, order, page, secure] {
            // Set when the page arrives rather than when it was asked for, so a fill made in
            // between still acts on the page shown earlier.
            current = order;
            currentPage = page;
            if (whileShowing)
                whileShowing(order);
            switch (page) {
            case Shown::form:
                return rig.browser.load(secure, "<html><form><textarea></textarea></form></html>");
            case Shown::unfamiliar:
                return rig.browser.load(secure, "<html><form><textarea name=x></textarea></form></html>");
            case Shown::noForm:
                return rig.browser.load(secure, "<html><body>该订单不存在</body></html>");
            case Shown::alreadyRated:
                return rig.browser.load(secure,
                                        "<html><body><div id=\"rate-unavailable\"><h2>您已评价过该订单。</h2>"
                                        "</div></body></html>");
            case Shown::failed:
                // The error page is loaded with its load reported as failed.
                return rig.browser.load(secure, "<html><body>服务器开小差了</body></html>", false);
            case Shown::signIn:
                // A sign-in page is loaded from the sign-in host in place of the order's address.
                return rig.browser.load("https://" + std::string(build::signInHost) + "/member/login.jhtml",
                                        "<html><form><input name=TPL_username></form></html>");
            case Shown::verification:
                return rig.browser.load(secure,
                                        "<html><form action=\"/_____tmd_____/verify\"></form></html>");
            case Shown::silent:
                return;
            }
        });
    }

    // Reports an unfamiliar form or a missing form without submitting. Otherwise it records the
    // submission, keeps the rating on success, schedules the answer page, and reports submitted at
    // once, before that page arrives.
    void fill(RatingResult result, const std::string& text, const std::function<void(FormFill)>& done) {
        if (currentPage == Shown::unfamiliar)
            return done(FormFill::unrecognised);
        if (currentPage == Shown::noForm)
            return done(FormFill::noForm);
        submitted.push_back(current);
        // Looked up with count first, so an order with no answer set gets success without being
        // added to the map.
        const Answer answer = answers.count(current) != 0 ? answers[current] : Answer::success;
        if (answer == Answer::success)
            ratings[current] = {result, text};
        later([this, answer] {
            switch (answer) {
            case Answer::success:
                return rig.browser.load(resultAddress, titledPage(std::string(ratingSuccessTitle)));
            case Answer::refused:
                return rig.browser.load(resultAddress, titledPage("评价失败 - 已超过评价期限"));
            case Answer::failed:
                return rig.browser.load(resultAddress, "<html>error</html>", false);
            case Answer::signIn:
                return rig.browser.load("https://" + std::string(build::signInHost) + "/member/login.jhtml",
                                        "<html></html>");
            case Answer::silent:
                return;
            }
        });
        // Called at once, so the batch learns of the submit before the answer page comes.
        done(FormFill::submitted);
    }
};

// Orders 1.. in the both-unrated list, 101.. in the buyer-rated one.
RatingRequest listOrders(Rig& rig, int both, int buyer = 0, RatingResult result = RatingResult::good) {
    RatingRequest request;
    request.result = result;
    request.comment = comment;
    for (int i = 1; i <= both; ++i) {
        rig.bothList.insertOrder(rig.bothList.rowCount(), std::to_string(i));
        request.orders.push_back({ListId::bothUnrated, std::to_string(i)});
    }
    for (int i = 101; i <= 100 + buyer; ++i) {
        rig.buyerList.insertOrder(rig.buyerList.rowCount(), std::to_string(i));
        request.orders.push_back({ListId::buyerRated, std::to_string(i)});
    }
    return request;
}

// The order number in each row, top to bottom.
std::vector<std::string> numbers(const OrderRowTable& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.rowCount()));
    for (int row = 0; row < list.rowCount(); ++row)
        out.push_back(list.cellText(row, orderNumberColumn));
    return out;
}

// The order number of each address the browser was sent to, in order.
std::vector<std::string> opened(const Rig& rig) {
    std::vector<std::string> out;
    for (const std::string& address : rig.browser.navigations)
        out.push_back(numberIn(address));
    return out;
}

// Four orders are opened and submitted in list order, each with the requested result and comment.
// Only those four rows go; the unasked order 7 stays.
TEST(RatingBatch, RatesEverySelectedOrderInListOrderAndTakesOnlyConfirmedRowsOff) {
    Rig rig;
    RatingMarket market(rig);
    RatingRequest request = listOrders(rig, 2, 2, RatingResult::bad);
    // Appended after 1 and 2, but not part of the request.
    rig.bothList.insertOrder(rig.bothList.rowCount(), "7"); // listed, not asked for
    // Set before the run so that the test can check the keep-alive period afterwards.
    rig.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);

    rig.flow.onRateOrders(request);

    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1", "2", "101", "102"}));
    EXPECT_EQ(rig.browser.navigations.front(), ratingPageLink("1"));
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "2", "101", "102"}));
    for (const auto& [order, rating] : market.ratings) {
        EXPECT_EQ(rating.first, RatingResult::bad) << order;
        EXPECT_EQ(rating.second, comment) << order;
    }
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"7"}));
    EXPECT_EQ(rig.buyerList.rowCount(), 0);
    EXPECT_EQ(rig.controls.lastStatus(), "已评4单");
    // One pause between orders, the progress ending hidden.
    EXPECT_EQ(std::count(rig.pump.delays().begin(), rig.pump.delays().end(), RatingBatch::pauseBetweenOrders),
              3);
    // Progress reaches 4 of 4 and finishes at 0 of 0.
    EXPECT_EQ(rig.controls.progress.back(), (std::pair<int, int>{0, 0}));
    EXPECT_NE(
        std::find(rig.controls.progress.begin(), rig.controls.progress.end(), std::pair<int, int>{4, 4}),
        rig.controls.progress.end());
    EXPECT_FALSE(rig.state.ratingBatch.running);
    // The keep-alive period held before the run is back afterwards.
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], keepAlivePeriod);
}

// What the store is told, as the program's store would be.
struct RatedRecorder : ListRecorder {
    // Orders reported rated, in order.
    std::vector<std::string> rated;
    // Orders the batch asked to record as submitting, kept only when keeps is set.
    std::vector<std::string> submitting;
    // Each order's final outcome as reported.
    std::vector<std::pair<std::string, RatingOutcome>> settled;
    // The full submitting record, for checking buyer, result, words and who rated.
    std::vector<SubmittedRating> notes;
    // The reason given with each settled outcome, in the same order as settled.
    std::vector<std::string> reasons;
    std::vector<std::string> byHand;
    bool keeps = true; // whether a submitting order can be written
    void pageMerged(const OrderRows&, const std::vector<std::string>&) override {}
    void dealTimeRead(const OrderRows&, const std::string&, const std::string&) override {}
    void orderRated(const OrderRows&, const std::string& order) override { rated.push_back(order); }
    void runComplete(const OrderRows&, const std::vector<std::string>&) override {}
    void lastDayAnnounced(const std::vector<std::string>&) override {}
    void identityPickedUp() override {}
    // Records the submitting order only when it can be kept. Returning keeps tells the batch
    // whether the record was written, and a false stops the batch before anything is submitted.
    bool ratingSubmitting(const SubmittedRating& rating) override {
        if (keeps) {
            submitting.push_back(rating.order);
            notes.push_back(rating);
        }
        return keeps;
    }
    void ratingSettled(const std::string& order, RatingOutcome outcome, const std::string& reason) override {
        settled.emplace_back(order, outcome);
        reasons.push_back(reason);
    }
    void ratedByHand(const OrderRows&, const std::string& order, const std::optional<SentRating>&) override {
        byHand.push_back(order);
    }
};

// The refused order 2 is never reported; orders 1, 3 and 101 are, in the order they were rated.
TEST(RatingBatch, EveryConfirmedRatingIsKeptBetweenStarts) {
    RatedRecorder recorder;
    Rig rig(&recorder);
    RatingMarket market(rig);
    market.answers["2"] = Answer::refused;
    rig.flow.onRateOrders(listOrders(rig, 3, 1));
    EXPECT_EQ(recorder.rated, (std::vector<std::string>{"1", "3", "101"}));
}

TEST(RatingBatch, CostsLittleMoreThanItsPagesAndPauses) {
    Rig rig;
    RatingMarket market(rig);
    rig.flow.onRateOrders(listOrders(rig, 5));
    // Two pages of 300 ms an order and four pauses; each wait may overrun by one step.
    const int floor = 5 * 2 * market.latency + 4 * RatingBatch::pauseBetweenOrders;
    EXPECT_GE(rig.pump.now(), floor);
    EXPECT_LE(rig.pump.now(), floor + 5 * 2 * RatingBatch::waitStep);
    EXPECT_EQ(rig.controls.lastStatus(), "已评5单");
}

// While the batch runs, the collection and rating manager buttons are disabled, keep-alive is off,
// and neither a collection nor a double-click can navigate. Everything is back afterwards.
TEST(RatingBatch, KeepsTheBrowserToItselfWhileItRuns) {
    Rig rig;
    RatingMarket market(rig);
    RatingRequest request = listOrders(rig, 2);
    rig.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);
    std::map<Button, bool> during;
    int keepAliveDuring = -1;
    std::size_t navigationsBefore = 0;
    // Runs as order 1's page arrives, which is mid-batch.
    market.whileShowing = [&](const std::string& order) {
        if (order != "1")
            return;
        during = rig.controls.buttonEnabled;
        keepAliveDuring = rig.controls.periods[Timer::keepAlive];
        // Neither a run nor a double-click may take the browser now.
        rig.bothList.setSelectedRow(1);
        // The count before both attempts, so that any navigation they cause would show.
        navigationsBefore = rig.browser.navigations.size();
        rig.flow.onBothUnratedClicked();
        rig.flow.onListDoubleClicked(ListId::bothUnrated);
        EXPECT_EQ(rig.browser.navigations.size(), navigationsBefore);
    };

    rig.flow.onRateOrders(request);

    // The collection attempt sent no query.
    EXPECT_TRUE(rig.browser.posts.empty());
    EXPECT_FALSE(during[Button::bothUnrated]);
    EXPECT_FALSE(during[Button::buyerRated]);
    EXPECT_FALSE(during[Button::ratingManager]);
    EXPECT_EQ(keepAliveDuring, 0);
    EXPECT_TRUE(rig.controls.buttonEnabled[Button::bothUnrated]);
    EXPECT_TRUE(rig.controls.buttonEnabled[Button::ratingManager]);
    EXPECT_EQ(rig.controls.lastStatus(), "已评2单");
}

// First with a collection running while the identity is held, then with no collection but no
// identity. Both runs must open nothing and remove nothing.
TEST(RatingBatch, IsRefusedDuringARunAndWithoutAnIdentity) {
    for (const bool running : {true, false}) {
        Rig rig;
        RatingMarket market(rig);
        const RatingRequest request = listOrders(rig, 2);
        rig.state.collectionRunning = running;
        if (!running)
            rig.state.sellerId.clear();
        rig.flow.onRateOrders(request);
        EXPECT_TRUE(rig.browser.navigations.empty()) << running;
        EXPECT_EQ(rig.bothList.rowCount(), 2) << running;
    }
}

// A collection started by the buyer-rated button disables the rating batch button while its query
// is out. The empty result page loaded 100 ms after the post ends it, and the button is enabled
// again.
TEST(RatingBatch, ARunDisablesTheBatchButtonUntilItEnds) {
    Rig rig;
    rig.state.sellerId = "4242";
    rig.browser.onPost = [&](const Post&) {
        EXPECT_FALSE(rig.controls.buttonEnabled[Button::rateOrders]);
        rig.pump.after(100, [&] { rig.browser.load(https(soldOrdersKey()), resultPage({})); });
    };
    rig.flow.onBuyerRatedClicked();
    ASSERT_EQ(rig.browser.posts.size(), 1u);
    EXPECT_TRUE(rig.controls.buttonEnabled[Button::rateOrders]);
}

// Order 2's page says it is already rated, so it is never submitted but still leaves the list, and
// it is counted apart from the two rated orders.
TEST(RatingBatch, AnOrderRatedElsewhereLeavesItsListAndIsCountedApart) {
    Rig rig;
    RatingMarket market(rig);
    market.shown["2"] = {Shown::alreadyRated};
    market.answers["3"] = Answer::success;
    rig.flow.onRateOrders(listOrders(rig, 3));
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(rig.bothList.rowCount(), 0);
    EXPECT_EQ(rig.controls.lastStatus(), "已评2单，1单已在别处评价");
}

struct StopCase {
    const char* name;
    Shown third;
    std::string status;
};

class BatchStops : public ::testing::TestWithParam<StopCase> {};

// The third order's page is one only the seller can get past, so the batch stops there. Orders 1
// and 2 are rated, and 3, 4 and 5 stay listed, with 3 not marked as skipped.
TEST_P(BatchStops, AtAPageOnlyTheSellerCanGetPast) {
    Rig rig;
    RatingMarket market(rig);
    market.shown["3"] = {GetParam().third};
    rig.flow.onRateOrders(listOrders(rig, 5));
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1", "2", "3"})); // the page stays for the seller
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(rig.controls.lastStatus(), GetParam().status);
    EXPECT_FALSE(rig.bothList.ratingSkipped(0));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BatchStops,
    ::testing::Values(
        StopCase{"signIn", Shown::signIn, "已评2单，3单未评：登录已失效，请在浏览器中重新登录"},
        StopCase{"verification", Shown::verification, "已评2单，3单未评：需要安全验证，请在浏览器中完成验证"},
        StopCase{"unfamiliarForm", Shown::unfamiliar, "已评2单，3单未评：评价页面无法识别，请手动评价"}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

struct RetryCase {
    const char* name;
    std::deque<Shown> second; // what opening order 2 shows, in turn
    int opensOfSecond;
    bool secondRated;
};

class FailedLoads : public ::testing::TestWithParam<RetryCase> {};

// Order 2's page is shown as the case queues. One bad page is followed by the form and the order
// is rated; two bad pages mark it as skipped, and the batch still goes on to 3.
TEST_P(FailedLoads, AreRetriedOnceThenTheOrderIsMarkedAndTheBatchGoesOn) {
    Rig rig;
    RatingMarket market(rig);
    // A shorter latency, so that a second open of the same order also fits the batch's waits.
    market.latency = 200;
    market.shown["2"] = GetParam().second;
    rig.flow.onRateOrders(listOrders(rig, 3));
    const auto openings = opened(rig);
    EXPECT_EQ(std::count(openings.begin(), openings.end(), "2"), GetParam().opensOfSecond);
    EXPECT_EQ(std::count(openings.begin(), openings.end(), "3"), 1);
    if (GetParam().secondRated) {
        EXPECT_EQ(rig.bothList.rowCount(), 0);
        EXPECT_EQ(rig.controls.lastStatus(), "已评3单");
    } else {
        EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"2"}));
        EXPECT_TRUE(rig.bothList.ratingSkipped(0));
        EXPECT_EQ(rig.controls.lastStatus(), "已评2单，1单未评：评价页面打开失败");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FailedLoads,
    ::testing::Values(RetryCase{"failedOnce", {Shown::failed}, 2, true},
                      RetryCase{"silentOnce", {Shown::silent}, 2, true},
                      RetryCase{"noFormOnce", {Shown::noForm}, 2, true},
                      RetryCase{"failedTwice", {Shown::failed, Shown::failed}, 2, false},
                      RetryCase{"noFormTwice", {Shown::noForm, Shown::noForm}, 2, false}),
    [](const ::testing::TestParamInfo<RetryCase>& p) { return std::string(p.param.name); });

// Order 1 is asked for twice but submitted once. Order 2's answer fails to load, so it stays
// listed and unconfirmed and is left out of every later batch.
TEST(RatingBatch, ASubmittedFormIsNeverSubmittedAgain) {
    RatedRecorder recorder;
    Rig rig(&recorder);
    RatingMarket market(rig);
    market.answers["2"] = Answer::failed;
    RatingRequest request = listOrders(rig, 3);
    // Order 1 is added at the end of the request a second time.
    request.orders.push_back(request.orders.front()); // listed twice
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(recorder.submitting, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(recorder.settled, (std::vector<std::pair<std::string, RatingOutcome>>{
                                    {"1", RatingOutcome::rated}, {"3", RatingOutcome::rated}}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评2单，1单评价结果未确认");
    EXPECT_TRUE(rig.bothList.ratingUnconfirmed(0));
    EXPECT_EQ(rig.state.ratingBatch.unconfirmed, OrderNumberSet{"2"});

    // A later batch leaves it alone too: the first post may have been taken.
    const std::size_t opensBefore = rig.browser.navigations.size();
    // 1 and 3 are gone and 2 is unconfirmed, so this batch opens nothing and reports 0 rated and 1
    // unconfirmed.
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted.size(), 3u);
    EXPECT_EQ(rig.browser.navigations.size(), opensBefore);
    EXPECT_EQ(rig.controls.lastStatus(), "已评0单，1单评价结果未确认");
}

// Order 2's fill reports only after the batch has stopped waiting for it. The batch counts 2 as
// unconfirmed, because it recorded the submit first, and stops before order 3.
TEST(RatingBatch, AFormScriptAnsweringAfterTheWaitLeavesTheOrderUnconfirmedForGood) {
    RatedRecorder recorder;
    Rig rig(&recorder);
    RatingMarket market(rig);
    // Order 2's script presses submit, but says so only after the batch stopped waiting for it.
    const auto answerAtOnce = rig.browser.onFill;
    rig.browser.onFill = [&](RatingResult result, const std::string& text,
                             std::function<void(FormFill)> done) {
        if (market.current != "2")
            return answerAtOnce(result, text, std::move(done));
        // fillWaitLimit + 2000 ms later than the batch is prepared to wait.
        rig.pump.after(RatingBatch::fillWaitLimit + 2000,
                       [&market, answerAtOnce, result, text, done] { answerAtOnce(result, text, done); });
    };
    const RatingRequest request = listOrders(rig, 3);
    rig.flow.onRateOrders(request);
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，1单评价结果未确认，1单未评：评价页面无响应，已停止");
    EXPECT_EQ(recorder.submitting, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(recorder.settled.size(), 1u); // order 1's success only
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(rig.bothList.ratingUnconfirmed(0));
    EXPECT_FALSE(rig.bothList.ratingUnconfirmed(1));

    // The late answer comes and submits; whatever page it brings, no batch submits order 2 again.
    rig.pump.delayProcessingEvents(5000);
    // The late fill has now submitted order 2, but only once.
    ASSERT_EQ(market.submitted, (std::vector<std::string>{"1", "2"}));
    // Only 3 is submitted this time; 2, still unconfirmed, is skipped.
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，1单评价结果未确认");
    EXPECT_TRUE(rig.bothList.ratingUnconfirmed(rig.bothList.findOrder("2")));
}

// The recorder cannot keep the submitting record, so no form is filled. Both orders stay unrated,
// and none is left unconfirmed because nothing was sent.
TEST(RatingBatch, NothingIsSubmittedWhenTheSubmittingStateCannotBeKept) {
    RatedRecorder recorder;
    recorder.keeps = false;
    Rig rig(&recorder);
    RatingMarket market(rig);
    rig.flow.onRateOrders(listOrders(rig, 2));
    EXPECT_TRUE(rig.browser.fills.empty());
    EXPECT_TRUE(market.submitted.empty());
    EXPECT_EQ(rig.controls.lastStatus(), "已评0单，2单未评：提交记录无法写入订单存档，已停止");
    EXPECT_TRUE(rig.state.ratingBatch.unconfirmed.empty());
}

// Order 1's answer decides its status. A refusal leaves it unrated, a silent answer leaves it
// unconfirmed, and a sign-in page also stops the batch before order 2. In every case 1 is still
// the top row.
TEST(RatingBatch, WhatTheResultPageSaysDecidesTheRow) {
    struct Case {
        Answer answer;
        std::string status;
    };
    for (const Case& c :
         {Case{Answer::refused, "已评1单，1单未评：评价失败 - 已超过评价期限"},
          Case{Answer::silent, "已评1单，1单评价结果未确认"},
          // The batch stops there: the second order is not reached.
          Case{Answer::signIn, "已评0单，1单评价结果未确认，1单未评：登录已失效，请在浏览器中重新登录"}}) {
        Rig rig;
        RatingMarket market(rig);
        market.answers["1"] = c.answer;
        rig.flow.onRateOrders(listOrders(rig, 2));
        EXPECT_EQ(rig.controls.lastStatus(), c.status);
        EXPECT_EQ(rig.bothList.findOrder("1"), 0) << c.status;
    }
}

// The page the marketplace answers order 1's submitted form with, and the status the batch of
// orders 1 and 2 ends with.
struct ResultPageCase {
    const char* name;
    std::string html;
    std::string status;
    bool stillListed;
    bool unconfirmed;
};

class ResultPages : public ::testing::TestWithParam<ResultPageCase> {};

// Order 1's fill is answered with the case's page after 300 ms; every other order gets the
// market's usual answer.
TEST_P(ResultPages, GiveTheStatusTheyName) {
    const ResultPageCase& c = GetParam();
    RatedRecorder recorder;
    Rig rig(&recorder);
    RatingMarket market(rig);
    const auto answerAtOnce = rig.browser.onFill;
    rig.browser.onFill = [&](RatingResult result, const std::string& text,
                             std::function<void(FormFill)> done) {
        if (market.current != "1")
            return answerAtOnce(result, text, std::move(done));
        // The page is loaded under the rating result address, as a real answer would be.
        rig.pump.after(300, [&rig, html = c.html] { rig.browser.load(resultAddress, html); });
        done(FormFill::submitted);
    };
    rig.flow.onRateOrders(listOrders(rig, 2));
    EXPECT_EQ(rig.controls.lastStatus(), c.status);
    EXPECT_EQ(rig.bothList.findOrder("1") != -1, c.stillListed);
    EXPECT_EQ(rig.state.ratingBatch.unconfirmed.count("1"), c.unconfirmed ? 1u : 0u);
    // Unconfirmed is only checked on a row that is still listed; when 1 is gone, findOrder gives
    // -1 and no mark is expected.
    EXPECT_EQ(rig.bothList.ratingUnconfirmed(rig.bothList.findOrder("1")), c.unconfirmed && c.stillListed);
}

// A refusal reason is taken from the title, or from the rate-result element without its closing
// full stop. A refusal saying the order is already rated counts it as rated elsewhere and removes
// it. Any other page, including one whose body happens to contain the words, leaves the order
// unconfirmed.
INSTANTIATE_TEST_SUITE_P(
    Pages, ResultPages,
    ::testing::Values(
        ResultPageCase{"success", titledPage(std::string(ratingSuccessTitle)), "已评2单", false, false},
        ResultPageCase{"refusalWithItsReason", titledPage("评价失败 - 已超过评价期限"),
                       "已评1单，1单未评：评价失败 - 已超过评价期限", true, false},
        ResultPageCase{
            "refusalInItsResultElement",
            "<html><body><div id=\"rate-result\"><h2>评价失败：请选择评价结果。</h2></div></body></html>",
            "已评1单，1单未评：评价失败：请选择评价结果", true, false},
        ResultPageCase{"refusalAsRatedAlready", titledPage("评价失败 - 您已评价过该订单"),
                       "已评1单，1单已在别处评价", false, false},
        ResultPageCase{"unknownPage", titledPage("系统繁忙"), "已评1单，1单评价结果未确认", true, true},
        ResultPageCase{
            "helpTextWithTheWords",
            "<html><head><TITLE>帮助中心</TITLE></head><body><p>已评价的订单不能重复评价。</p></body></html>",
            "已评1单，1单评价结果未确认", true, true}),
    [](const ::testing::TestParamInfo<ResultPageCase>& p) { return std::string(p.param.name); });

// Every navigation gets a page without the form whose help text mentions rated orders, and the
// fill reports no form. The order is not taken as rated elsewhere; it stays listed as an open
// failure.
TEST(RatingBatch, HelpTextBeforeASubmitIsNoWordThatTheOrderIsRated) {
    Rig rig;
    RatingMarket market(rig);
    // A page without the form, whose help text speaks of rated orders: not the marketplace's answer.
    rig.browser.onNavigate = [&](const std::string& address) {
        rig.pump.after(300, [&rig, address] {
            rig.browser.load("https://" + stripScheme(address),
                             "<html><body><p class=\"help\">已评价的订单不能重复评价。</p></body></html>");
        });
    };
    rig.browser.onFill = [](RatingResult, const std::string&, const std::function<void(FormFill)>& done) {
        done(FormFill::noForm);
    };
    rig.flow.onRateOrders(listOrders(rig, 1));
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"1"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评0单，1单未评：评价页面打开失败");
}

// Row 1 has a negative days-left value and is skipped without being opened. Row 2 reads "0.0天" but
// its value is 0.04, so it is still rated: the value decides, not the text.
TEST(RatingBatch, AnOrderPastItsWindowIsNotSubmitted) {
    Rig rig;
    RatingMarket market(rig);
    const RatingRequest request = listOrders(rig, 3);
    rig.bothList.setDaysLeft(1, "-0.5天", -0.5);
    rig.bothList.setDaysLeft(2, "0.0天", 0.04);
    rig.flow.onRateOrders(request);
    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评2单，1单未评：已过评价期限");
}

// The stop arrives while order 2's page has failed, so no retry is made. Orders 2 and 3 both count
// as unrated.
TEST(RatingBatch, AStopAskedForWhileAPageFailedComesBeforeItsRetry) {
    Rig rig;
    RatingMarket market(rig);
    market.shown["2"] = {Shown::failed};
    market.whileShowing = [&](const std::string& order) {
        if (order == "2")
            rig.flow.onStopRating();
    };
    rig.flow.onRateOrders(listOrders(rig, 3));
    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，2单未评：已停止");
}

// The fill never reports back, so the batch waits out its limit, counts order 1 as unconfirmed and
// stops before order 2.
TEST(RatingBatch, AFormScriptThatNeverAnswersStopsTheBatch) {
    Rig rig;
    RatingMarket market(rig);
    rig.browser.onFill = [](RatingResult, const std::string&, const std::function<void(FormFill)>&) {};
    rig.flow.onRateOrders(listOrders(rig, 2));
    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评0单，1单评价结果未确认，1单未评：评价页面无响应，已停止");
}

// The stop comes while order 2's page is shown, so 2 is still submitted, and then the batch ends
// before 3 and 4.
TEST(RatingBatch, AStopRequestEndsTheBatchAfterTheCurrentOrder) {
    Rig rig;
    RatingMarket market(rig);
    market.whileShowing = [&](const std::string& order) {
        if (order == "2")
            rig.flow.onStopRating();
    };
    rig.flow.onRateOrders(listOrders(rig, 4));
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评2单，2单未评：已停止");
    // The next batch starts afresh.
    market.whileShowing = nullptr;
    // An empty batch is enough to clear the earlier stop request.
    rig.flow.onRateOrders(listOrders(rig, 0));
    EXPECT_FALSE(rig.state.ratingBatch.stopRequested);
}

// Order 3 leaves the list before its turn and is never opened. Order 2 leaves while its page
// loads, so it is opened but not submitted. The status counts neither.
TEST(RatingBatch, AnOrderThatLeftItsListMeanwhileIsNotSubmitted) {
    Rig rig;
    RatingMarket market(rig);
    const RatingRequest request = listOrders(rig, 3);
    market.whileShowing = [&](const std::string& order) {
        if (order == "1")
            rig.bothList.deleteRow(rig.bothList.findOrder("3")); // before its turn
        if (order == "2")
            rig.bothList.deleteRow(rig.bothList.findOrder("2")); // while its page loads
    };
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1"}));
    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单");
}

// A double-click target on order 9 exists before the batch. The batch's success page must not
// remove 9, and the status shows only the batch's own texts.
TEST(RatingBatch, PagesDuringTheBatchAreTheBatchsAlone) {
    Rig rig;
    RatingMarket market(rig);
    rig.state.ratingSourceList = std::string(bothUnratedMarker);
    rig.state.ratingSourceOrder = "9";
    rig.bothList.insertOrder(0, "9");
    rig.flow.onRateOrders(listOrders(rig, 1));
    // The success page was the batch's: the earlier double-click's target is left alone.
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"9"}));
    EXPECT_EQ(rig.controls.statusTexts, (std::vector<std::string>{"正在评价订单号1", "已评1单"}));
    // Nor is the seller's form left behind: the browser has left it, so no later success is 9's.
    EXPECT_TRUE(rig.state.ratingSourceOrder.empty());
}

// A guard's batch over orders 1..n, each with about six hours left and its deal time read just now;
// the guard's settings are read through on at every order.
RatingRequest guardOrders(Rig& rig, int n, const bool& on) {
    RatingRequest request = listOrders(rig, n);
    request.by = RatedBy::guard;
    for (const RatingRequest::Order& order : request.orders) {
        rig.bothList.setCellText(rig.bothList.findOrder(order.number), dealTimeColumn, "2024-05-05 18:00:00");
        rig.state.dealTimeReadAt[order.number] = marketEpochSeconds(rig.now);
    }
    // on is captured by reference, so the caller's bool must outlive the batch, and changing it
    // mid-run is seen at the next order.
    request.guardNow = [&on] {
        GuardSettings settings;
        settings.on = on;
        settings.hours = 12;
        return settings;
    };
    return request;
}

// Orders marked not to rate during the batch are held, whether the mark comes before their turn
// (3) or while their page loads (2). Both stay listed and are counted under that reason.
TEST(GuardBatch, AnOrderMarkedNotToRateWhileTheBatchWaitsIsNotRated) {
    Rig rig;
    RatingMarket market(rig);
    const bool on = true;
    const RatingRequest request = guardOrders(rig, 3, on);
    market.whileShowing = [&](const std::string& order) {
        if (order == "1")
            rig.state.excluded.insert("3"); // before its turn
        if (order == "2")
            rig.state.excluded.insert("2"); // while its own page is on the way
    };
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1"}));
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，2单已改为不自动评价，未评");
}

// The guard is switched off while order 2's page loads, so 2 is opened but not submitted and the
// batch stops.
TEST(GuardBatch, SwitchedOffItStopsBeforeTheNextForm) {
    Rig rig;
    RatingMarket market(rig);
    bool on = true;
    const RatingRequest request = guardOrders(rig, 3, on);
    market.whileShowing = [&](const std::string& order) {
        if (order == "2")
            on = false;
    };
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1"}));
    EXPECT_EQ(opened(rig), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，2单未评：临期自动好评已关闭");
}

// A guard batch whose settings cannot be read submits nothing.
TEST(GuardBatch, WithoutTheGuardsSettingsItRatesNothing) {
    Rig rig;
    RatingMarket market(rig);
    const bool on = true;
    RatingRequest request = guardOrders(rig, 2, on);
    request.guardNow = nullptr;
    rig.flow.onRateOrders(request);
    EXPECT_TRUE(market.submitted.empty());
}

// Order 2's deal time is rewritten to three days left, outside the 12 guard hours, so it is held
// unrated.
TEST(GuardBatch, AnOrderWhoseDealTimeMovedOutOfTheHoursIsHeld) {
    Rig rig;
    RatingMarket market(rig);
    const bool on = true;
    const RatingRequest request = guardOrders(rig, 2, on);
    market.whileShowing = [&](const std::string& order) {
        if (order == "1") // read again meanwhile: three days left after all
            rig.bothList.setCellText(rig.bothList.findOrder("2"), dealTimeColumn, "2024-05-08 12:00:00");
    };
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"1"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，1单已不在临期自动好评时限内，未评");
}

// What came in place of order 1's own rating page.
struct StrangerCase {
    const char* name;
    std::string address;
    std::string html;
    FormFill script; // what the form script says of the page
};

class StrangerPages : public ::testing::TestWithParam<StrangerCase> {};

// Order 1's navigation is answered with a page other than its own, and its fill reports what the
// case gives. Order 1 is never submitted or left unconfirmed, order 7 is not touched, and order 2
// is rated as usual.
TEST_P(StrangerPages, AreNeverFilledAndSayWhy) {
    const StrangerCase& c = GetParam();
    RatedRecorder recorder;
    Rig rig(&recorder);
    RatingMarket market(rig);
    const RatingRequest request = listOrders(rig, 2);
    // Appended so that a page naming 7 could be seen wrongly settling it.
    rig.bothList.insertOrder(-1, "7");
    rig.browser.onNavigate = [&](const std::string& address) {
        if (numberIn(address) != "1")
            return market.open(address);
        market.current = "1";
        rig.pump.after(300, [&] { rig.browser.load(c.address, c.html); });
    };
    rig.browser.onFill = [&](RatingResult result, const std::string& text,
                             std::function<void(FormFill)> done) {
        if (market.current == "1")
            return done(c.script);
        market.fill(result, text, std::move(done));
    };
    rig.flow.onRateOrders(request);
    EXPECT_EQ(market.submitted, (std::vector<std::string>{"2"}));
    EXPECT_EQ(numbers(rig.bothList), (std::vector<std::string>{"1", "7"}));
    EXPECT_EQ(rig.controls.lastStatus(), "已评1单，1单未评：评价页面与订单不符，未提交");
    // Nothing of 1's stays unconfirmed: nothing was sent.
    EXPECT_EQ(rig.state.ratingBatch.unconfirmed.count("1"), 0U);
}

// A form at any address whose hidden tradeID field names order 7.
const std::string formNaming7 =
    "<html><form><input type=\"hidden\" name=\"tradeID\" value=\"7\"><textarea></textarea></form></html>";

// Order 7's address, order 1's address with a form naming 7, a page that names no order, and a
// page that only the fill finds to belong to another order are each refused.
INSTANTIATE_TEST_SUITE_P(
    InPlaceOfTheOrdersPage, StrangerPages,
    ::testing::Values(StrangerCase{"anotherOrdersAddress", https(stripScheme(ratingPageLink("7"))),
                                   "<html><form><textarea></textarea></form></html>", FormFill::submitted},
                      StrangerCase{"anotherOrdersForm", https(stripScheme(ratingPageLink("1"))), formNaming7,
                                   FormFill::submitted},
                      StrangerCase{"aPageThatNamesNoOrder", "https://www.market.test/help.htm",
                                   "<html><form><textarea></textarea></form></html>", FormFill::submitted},
                      StrangerCase{"aFormTheScriptFindsIsAnothers", https(stripScheme(ratingPageLink("1"))),
                                   "<html><form><textarea></textarea></form></html>", FormFill::otherOrder}),
    [](const ::testing::TestParamInfo<StrangerCase>& p) { return std::string(p.param.name); });

// The fill is given the order number it works on, for each order in turn.
TEST(RatingBatch, TheFormScriptIsToldWhichOrderItFills) {
    Rig rig;
    RatingMarket market(rig);
    rig.flow.onRateOrders(listOrders(rig, 2, 1));
    EXPECT_EQ(rig.browser.fillOrders, (std::vector<std::string>{"1", "2", "101"}));
}

// The report holds rated, rated-elsewhere and unrated counts and the reasons, joined with "；".
// Held orders are listed with their counts, each before the unrated part.
TEST(RatingStatusText, NamesWhatWasRatedAndWhyTheRestWasNot) {
    struct Case {
        RatingReport report;
        std::string text;
    };
    for (const Case& c : {
             Case{{5, 0, 0, {}}, "已评5单"},
             Case{{0, 0, 0, {}}, "已评0单"},
             Case{{3, 2, 0, {}}, "已评3单，2单已在别处评价"},
             Case{{1, 0, 4, {"已停止"}}, "已评1单，4单未评：已停止"},
             Case{{2, 1, 2, {"评价页面打开失败", "登录已失效，请在浏览器中重新登录"}},
                  "已评2单，1单已在别处评价，2单未评：评价页面打开失败；登录已失效，请在浏览器中重新登录"},
             Case{{1, 0, 1, {"已停止"}, 0, {{"已改为不自动评价", 2}, {"已不在临期自动好评时限内", 1}}},
                  "已评1单，2单已改为不自动评价，未评，1单已不在临期自动好评时限内，未评，1单未评：已停止"},
         })
        EXPECT_EQ(ratingStatusText(c.report), c.text);
}

} // namespace

// A seller's batch and then a guard's batch each record who rated, the buyer, the result and the
// words before submitting. Every settled outcome comes with its reason, and the guard records each
// order it tried, answered or not.
TEST(RatingBatch, TellsTheRecordWhoRatedWithWhatAndWhatTheMarketplaceSaid) {
    RatedRecorder recorder;
    Rig rig(&recorder);
    RatingMarket market(rig);
    market.answers["2"] = Answer::refused;
    RatingRequest request = listOrders(rig, 2, 0, RatingResult::neutral);
    // Each row's buyer column is set to 买家 followed by its order number, so the record can be seen
    // to carry it.
    for (int row = 0; row < rig.bothList.rowCount(); ++row)
        rig.bothList.setCellText(row, buyerAccountColumn,
                                 "买家" + rig.bothList.cellText(row, orderNumberColumn));
    rig.flow.onRateOrders(request);
    // The seller's own batch: never counted as the guard's.
    EXPECT_TRUE(rig.state.guardTried.empty());

    // Both are appended for the guard's batch.
    rig.bothList.insertOrder(-1, "3");
    rig.bothList.insertOrder(-1, "4");
    market.answers["4"] = Answer::silent;
    RatingRequest guard;
    guard.orders = {{ListId::bothUnrated, "3"}, {ListId::bothUnrated, "4"}};
    guard.comment = "谢谢惠顾";
    guard.by = RatedBy::guard;
    // Due within the guard's hours by a deal time read just now.
    for (const char* order : {"3", "4"}) {
        rig.bothList.setCellText(rig.bothList.findOrder(order), dealTimeColumn, "2024-05-05 18:00:00");
        rig.state.dealTimeReadAt[order] = marketEpochSeconds(rig.now);
    }
    // Only on is set; the hours keep whatever GuardSettings starts with.
    guard.guardNow = [] {
        GuardSettings settings;
        settings.on = true;
        return settings;
    };
    rig.flow.onRateOrders(guard);

    std::vector<std::string> notes;
    for (const SubmittedRating& note : recorder.notes)
        notes.push_back(note.order + " " + note.buyer + " " + std::to_string(static_cast<int>(note.result)) +
                        " " + note.words + " " + std::to_string(static_cast<int>(note.by)));
    // Orders 3 and 4 are not given buyer text, so their buyer field is empty.
    EXPECT_EQ(notes, (std::vector<std::string>{"1 买家1 1 " + comment + " 1", "2 买家2 1 " + comment + " 1",
                                               "3  0 谢谢惠顾 2", "4  0 谢谢惠顾 2"}));
    // Order 4's answer never comes, so it is never settled.
    EXPECT_EQ(recorder.settled,
              (std::vector<std::pair<std::string, RatingOutcome>>{
                  {"1", RatingOutcome::rated}, {"2", RatingOutcome::refused}, {"3", RatingOutcome::rated}}));
    // The refusal's own words, for the record to show.
    EXPECT_EQ(recorder.reasons[1], "评价失败 - 已超过评价期限");
    // Tried once whatever came of it: 4's answer never came.
    EXPECT_EQ(rig.state.guardTried, (OrderNumberSet{"3", "4"}));
}

} // namespace quelbrin::testing
