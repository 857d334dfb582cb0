// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "flow/collectionrun.h"
#include "market/addresses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>

namespace quelbrin::testing {
namespace {

// Order numbers are the index plus 31000; the tests turn a row's order number back into its index
// by subtracting 31000.
std::string orderNumber(int i) {
    return std::to_string(31000 + i);
}

// A day and hour in May 2024 for each order, all different; two fixed ones for hand-checked texts.
std::string dealTimeOf(int i) {
    if (i == 5)
        return "2024-05-15 12:00:00"; // 5 days before the rig's clock
    if (i == 20)
        return "2024-05-10 00:00:00"; // 10.5 days before
    // For example i = 1 gives v = 13: day 1 + 13/3 = 5 and hour 13 % 3 * 5 = 5. Because 13 and 37
    // share no factor, v differs for each i from 0 to 36, and v maps one-to-one onto the day and
    // hour pair.
    const int v = (i * 13) % 37;
    char text[32];
    std::snprintf(text, sizeof text, "2024-05-%02d %02d:00:00", 1 + v / 3, v % 3 * 5);
    return text;
}

// Index 11's detail page has no deal time. That is why the finishing status counts one undated
// order whenever the run includes index 11.
constexpr int orderWithoutDealTime = 11;

// The text after the nine characters of "&pageNum=" is read by std::stoi, which stops at the first
// non-digit. A body without the field counts as page 0, which answer treats as out of range.
int pageNumOf(const std::string& body) {
    const auto at = body.find("&pageNum=");
    return at == std::string::npos ? 0 : std::stoi(body.substr(at + 9));
}

// The marketplace's side of a run: answers each posted page after a latency, serves detail pages.
struct Market {
    Rig& rig;
    QueryKind kind;
    // Indexes run on across pages: sizes {15, 15, 7} give page 1 the indexes 0–14, page 2 15–29
    // and page 3 30–36.
    std::vector<std::vector<int>> pages; // order indexes per page, page 1 first
    // Virtual milliseconds between a post and the load of its answer.
    int latency = 300;
    // A silent page records its post but never loads, so the run has to give up waiting for it.
    std::set<int> silentPages; // posted but never loaded
    // Every page number posted, in order, retries included.
    std::vector<int> postedPages;

    // The constructor installs answer as the browser's post hook. Tests that set onPost afterwards
    // replace it and call answer themselves for the pages they pass through.
    Market(Rig& r, QueryKind k, const std::vector<int>& sizes) : rig(r), kind(k) {
        int next = 0;
        for (int size : sizes) {
            pages.emplace_back();
            for (int n = 0; n < size; ++n)
                pages.back().push_back(next++);
        }
        // A page without a deal time is created for index 11 only when there are more than eleven
        // orders.
        for (int i = 0; i < next; ++i) {
            const std::string body =
                i == orderWithoutDealTime ? "<html>no time yet</html>" : detailPage(dealTimeOf(i));
            detailBodies[orderNumber(i)] = body;
        }
        rig.browser.onPost = [this](const Post& post) { answer(post); };
    }

    // Detail addresses depend on the row number, so they are registered when the run starts reading.
    std::map<std::string, std::string> detailBodies;
    // The detail address includes the row number, and the row an order holds when it is read is
    // not fixed in advance. Each body is therefore registered under every row from 1 to rows.
    void serveDetails(int rows) {
        for (const auto& [order, body] : detailBodies)
            for (int j = 1; j <= rows; ++j)
                rig.pages.pages[orderDetailAddress(kind, j, order)] = body;
    }

    // Address and html are captured by value, so the delayed load does not depend on post once
    // answer returns.
    void answer(const Post& post) {
        const int page = pageNumOf(post.body);
        postedPages.push_back(page);
        if (silentPages.count(page) != 0)
            return;
        std::vector<std::pair<std::string, std::string>> orders;
        // Page 0 or a page past the last gives an empty result page. That is how a run that asked
        // for another page after a full one learns the list has ended.
        if (page >= 1 && page <= int(pages.size()))
            for (int i : pages[page - 1])
                orders.emplace_back(orderNumber(i), "buyer" + std::to_string(i));
        const std::string html = resultPage(orders);
        const std::string address = post.address;
        // The answer is scheduled on the pump, so it arrives latency virtual ms after the post
        // without any real waiting.
        rig.pump.after(latency, [this, address, html] { rig.browser.load(address, html); });
    }

    int total() const {
        int n = 0;
        for (const auto& p : pages)
            n += int(p.size());
        return n;
    }
    // The list as the first pageCount pages leave it: each page's orders go in at the top.
    std::vector<std::string> mergedOrder(std::size_t pageCount = SIZE_MAX) const {
        std::vector<std::string> out;
        for (std::size_t p = 0; p < pages.size() && p < pageCount; ++p)
            for (int i : pages[p])
                out.insert(out.begin(), orderNumber(i));
        return out;
    }
};

void startRun(Rig& rig, QueryKind kind) {
    if (kind == QueryKind::bothUnrated)
        rig.flow.onBothUnratedClicked();
    else
        rig.flow.onBuyerRatedClicked();
}

OrderRowTable& listOf(Rig& rig, QueryKind kind) {
    return kind == QueryKind::bothUnrated ? rig.bothList : rig.buyerList;
}

struct KindCase {
    QueryKind kind;
    // Which recorder sees the detail reads: rig.pages.fetched when true, rig.pages.read otherwise.
    bool detailsFetched; // on a worker, else read directly
    // Whether the run pauses one second after each detail read.
    bool pausesAfterOrder;
};

class Run : public ::testing::TestWithParam<KindCase> {};

TEST_P(Run, ThreePagesAreMergedTimedSortedAndTheTimersRestarted) {
    const KindCase& c = GetParam();
    Rig rig;
    rig.state.sellerId = "4242";
    // Two full pages of 15 keep the loop going, and the short third page of 7 ends it, for 37
    // orders.
    Market market(rig, c.kind, {15, 15, 7});
    market.serveDetails(37);
    int periodsDuringRun = -1;
    // At 500 virtual ms the run is under way; the sum of both timer periods must then be 0.
    rig.pump.at(500, [&] {
        periodsDuringRun = rig.controls.periods[Timer::keepAlive] + rig.controls.periods[Timer::daysLeft];
    });
    startRun(rig, c.kind);
    OrderRowTable& list = listOf(rig, c.kind);

    // Pages: posted one at a time, in order, each the query of this kind.
    ASSERT_EQ(rig.browser.posts.size(), 3u);
    for (int p = 1; p <= 3; ++p) {
        const Post& post = rig.browser.posts[p - 1];
        EXPECT_EQ(post.address, queryAddress(c.kind));
        EXPECT_EQ(post.body, soldOrdersQuery(c.kind, p, "4242"));
        EXPECT_EQ(post.header, queryHeaderText);
    }

    // Details: every order once, with its row number at the start of the detail loop.
    const std::vector<std::string> merged = market.mergedOrder();
    std::vector<std::string> expectedDetails;
    for (int j = 1; j <= 37; ++j)
        expectedDetails.push_back(orderDetailAddress(c.kind, j, merged[j - 1]));
    // Each kind must use one recorder only; the other stays empty.
    EXPECT_EQ(c.detailsFetched ? rig.pages.fetched : rig.pages.read, expectedDetails);
    EXPECT_TRUE((c.detailsFetched ? rig.pages.read : rig.pages.fetched).empty());

    // Status texts, in turn.
    std::vector<std::string> status{"正在获取第1页订单号", "正在获取第2页订单号", "正在获取第3页订单号"};
    for (const std::string& order : merged)
        status.push_back("正在获取订单号" + order + "的成交时间");
    status.push_back("全部未评价订单获取完毕，共37单，1单无成交时间");
    EXPECT_EQ(rig.controls.statusTexts, status);

    // The rows: each order once with its buyer and deal time, sorted by deal time, undated on top.
    ASSERT_EQ(list.rowCount(), 37);
    std::set<std::string> seen;
    for (const OrderRow& row : list.rows()) {
        const int i = std::stoi(row.orderNumber) - 31000;
        seen.insert(row.orderNumber);
        EXPECT_EQ(row.buyerAccount, "buyer" + std::to_string(i));
        EXPECT_EQ(row.dealTimeText, i == orderWithoutDealTime ? "" : dealTimeOf(i));
        EXPECT_EQ(row.daysLeftText.empty(), i == orderWithoutDealTime);
    }
    EXPECT_EQ(seen.size(), 37u);
    // The undated row has an empty dealTimeText, which compares below any date text, so ascending
    // order puts it on top.
    EXPECT_TRUE(
        std::is_sorted(list.rows().begin(), list.rows().end(),
                       [](const OrderRow& a, const OrderRow& b) { return a.dealTimeText < b.dealTimeText; }));
    // Order 5, five days back, has 10.0 days left, and order 20, 10.5 days back, has 4.5. Both
    // sums come to 15 days.
    EXPECT_EQ(list.cellText(list.findOrder(orderNumber(5)), daysLeftColumn), "10.0天");
    EXPECT_EQ(list.cellText(list.findOrder(orderNumber(20)), daysLeftColumn), "4.5天");

    // Timers: stopped from the start, both restarted at the end.
    EXPECT_EQ(periodsDuringRun, 0);
    // Both timers are stopped at the start with 0. At the end daysLeft restarts before keepAlive.
    EXPECT_EQ(rig.controls.timerWrites,
              (std::vector<std::pair<Timer, int>>{{Timer::keepAlive, 0},
                                                  {Timer::daysLeft, 0},
                                                  {Timer::daysLeft, daysLeftPeriod},
                                                  {Timer::keepAlive, keepAlivePeriod}}));

    // Waits: a second after each post; a second after each order only where the details are fetched.
    const std::vector<int> waits(c.pausesAfterOrder ? 3 + 37 : 3, 1000);
    EXPECT_EQ(rig.pump.delays(), waits);
    EXPECT_FALSE(rig.state.collectionRunning);
    EXPECT_EQ(rig.state.bothUnratedPending + rig.state.buyerRatedPending, 0);

    // Progress counts the detail reads up, then hides; the counts of both lists follow the run.
    ASSERT_EQ(rig.controls.progress.size(), 38u);
    for (int k = 0; k < 37; ++k)
        EXPECT_EQ(rig.controls.progress[k], std::make_pair(k, 37));
    EXPECT_EQ(rig.controls.progress.back(), std::make_pair(0, 0));
    ASSERT_EQ(rig.controls.summaries.size(), 1u);
    EXPECT_NE(rig.controls.summaries[0].find(c.kind == QueryKind::bothUnrated
                                                 ? "双方未评价 23 单，24小时内到期 3 单"
                                                 : "对方已评价 23 单，24小时内到期 3 单"),
              std::string::npos)
        << rig.controls.summaries[0];
}

// bothUnrated fetches its details on a worker and pauses after each order; buyerRated reads them
// directly without pausing.
INSTANTIATE_TEST_SUITE_P(Kinds, Run,
                         ::testing::Values(KindCase{QueryKind::bothUnrated, true, true},
                                           KindCase{QueryKind::buyerRated, false, false}),
                         [](const auto& param) {
                             return std::string(param.param.kind == QueryKind::bothUnrated ? "bothUnrated"
                                                                                           : "buyerRated");
                         });

struct EndCase {
    const char* name;
    std::vector<int> sizes;
    std::size_t posts;
    int rows;
    const char* status;
};

class PageLoopEnd : public ::testing::TestWithParam<EndCase> {};

// Judging by the cases, a page of fewer than 15 orders ends the loop after its post. A full page
// of 15 forces one more post, which here comes back empty. An empty first page ends the run with
// no rows.
TEST_P(PageLoopEnd, ThePageThatEndsTheLoop) {
    const EndCase& c = GetParam();
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, c.sizes);
    market.serveDetails(c.rows);
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(rig.browser.posts.size(), c.posts);
    EXPECT_EQ(rig.bothList.rowCount(), c.rows);
    EXPECT_EQ(rig.pages.fetched.size(), std::size_t(c.rows));
    EXPECT_EQ(rig.controls.lastStatus(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageLoopEnd,
    ::testing::Values(EndCase{"fourteen", {14}, 1, 14, "全部未评价订单获取完毕，共14单，1单无成交时间"},
                      EndCase{
                          "fifteenThenNone", {15, 0}, 2, 15, "全部未评价订单获取完毕，共15单，1单无成交时间"},
                      EndCase{"emptyFirstPage", {0}, 1, 0, "全部未评价订单获取完毕，共0单"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Run, ASignInPageStopsThePagesKeepsWhatCameAndReadsNoDetail) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 15, 7});
    market.serveDetails(37);
    // Page 1 is answered as usual. A later post is answered 200 ms on with a sign-in page at the
    // login address, not at the query address.
    rig.browser.onPost = [&](const Post& post) {
        if (pageNumOf(post.body) == 1)
            return market.answer(post);
        rig.pump.after(200, [&] {
            rig.browser.load("https://login.market.test/member/login.jhtml?redirectURL=x",
                             "<html>sign in</html>");
        });
    };
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(rig.browser.posts.size(), 2u);
    // The 15 orders from page 1 are kept, but no detail is read, so every row stays marked as
    // unread.
    EXPECT_EQ(rig.bothList.rowCount(), 15);
    EXPECT_TRUE(rig.pages.fetched.empty());
    for (int r = 0; r < 15; ++r)
        EXPECT_TRUE(rig.bothList.dealTimeUnread(r));
    EXPECT_EQ(rig.controls.lastStatus(), "已取15单，第2页起未取到：登录已失效，请在浏览器中重新登录后再取");
    // The keep-alive timer is running again after the stopped run.
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], keepAlivePeriod);
}

TEST(Run, AVerificationPageStopsThePagesAndSaysSo) {
    Rig rig;
    // Every post is answered with a verification page at a different address.
    rig.browser.onPost = [&](const Post&) {
        rig.pump.after(200, [&] {
            rig.browser.load("https://trade.market.test/_____tmd_____/punish?x=1", "<html>slide</html>");
        });
    };
    rig.flow.onBothUnratedClicked();
    // Only one post: unlike a bad page, a verification page is not posted again.
    EXPECT_EQ(rig.browser.posts.size(), 1u);
    EXPECT_EQ(rig.controls.lastStatus(), "已取0单，第1页起未取到：需要安全验证，请在浏览器中完成验证后再取");
}

// A page that is neither a result nor a sign-in page is posted again, at most twice more.
struct RetryCase {
    const char* name;
    int badAnswers;  // how many times page 2 comes back wrong before it comes right
    bool loadFailed; // as an engine error page or error status, else as a page without order block
    std::size_t posts;
    int rows;
    const char* status;
};

class PageRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(PageRetry, ABadPageIsPostedAgain) {
    const RetryCase& c = GetParam();
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 15, 7});
    market.serveDetails(37);
    int bad = c.badAnswers;
    rig.browser.onPost = [&](const Post& post) {
        // The check reads bad before decrementing it, so badAnswers = 2 gives two wrong answers
        // for page 2 and then right ones.
        if (pageNumOf(post.body) != 2 || bad-- <= 0)
            return market.answer(post);
        const std::string address = post.address;
        rig.pump.after(200, [&rig, &c, address] {
            // With loadFailed, a result page holding order "1" is loaded but flagged failed by the
            // false third argument. Otherwise a page without an order block is loaded as a
            // success.
            rig.browser.load(address, c.loadFailed ? resultPage({{"1", "x"}}) : "<html>500</html>",
                             !c.loadFailed);
        });
    };
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(rig.browser.posts.size(), c.posts);
    EXPECT_EQ(rig.bothList.rowCount(), c.rows);
    // Order "1" from a failed load must never reach the list, even though its page looks like a
    // result.
    EXPECT_EQ(rig.bothList.findOrder("1"), -1);
    EXPECT_EQ(rig.controls.lastStatus(), c.status);
}

// Posts per case: truncatedOnce sends pages 1, 2, 2, 3, which is 4. engineErrorTwice sends 1, 2,
// 2, 2, 3, which is 5. errorThreeTimes sends 1, 2, 2, 2, which is 4, then gives up after two
// re-posts and keeps page 1's 15 rows.
INSTANTIATE_TEST_SUITE_P(Answers, PageRetry,
                         ::testing::Values(RetryCase{"truncatedOnce", 1, false, 4, 37,
                                                     "全部未评价订单获取完毕，共37单，1单无成交时间"},
                                           RetryCase{"engineErrorTwice", 2, true, 5, 37,
                                                     "全部未评价订单获取完毕，共37单，1单无成交时间"},
                                           RetryCase{"errorThreeTimes", 3, true, 4, 15,
                                                     "第2页订单号获取失败，已取15单，1单无成交时间"}),
                         [](const auto& param) { return std::string(param.param.name); });

// An empty result page loads at 1500 ms, while page 1's answer takes 3000. It must not be taken as
// page 1, since postedPages shows the loop went on to page 2.
TEST(Run, APageTheSellerOpensMeanwhileIsNotTheAnswer) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 7});
    market.latency = 3000;
    market.serveDetails(22);
    // The seller opens the rating manager while page 1 is on its way; then the answer arrives.
    rig.pump.at(1500, [&] { rig.browser.load("https://rate.market.test/myRate.htm", resultPage({})); });
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(market.postedPages, (std::vector<int>{1, 2}));
    EXPECT_EQ(rig.bothList.rowCount(), 22);
    EXPECT_EQ(rig.controls.lastStatus(), "全部未评价订单获取完毕，共22单，1单无成交时间");
}

TEST(Run, ASlowPageIsWaitedForNotSkipped) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 15, 7});
    market.latency = 1500;
    market.serveDetails(37);
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(market.postedPages, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rig.bothList.rowCount(), 37);
    EXPECT_EQ(rig.controls.lastStatus(), "全部未评价订单获取完毕，共37单，1单无成交时间");
    // Each page: the second after the post, then short steps until it came.
    const std::vector<int> onePage{1000, 100, 100, 100, 100, 100};
    const std::vector<int> firstWaits(rig.pump.delays().begin(), rig.pump.delays().begin() + 6);
    EXPECT_EQ(firstWaits, onePage);
}

TEST(Run, APageThatNeverComesEndsTheLoopAndSaysWhichPage) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 15, 7});
    market.silentPages = {2};
    market.serveDetails(15);
    std::optional<int> postedAt;
    rig.browser.onPost = [&](const Post& post) {
        if (pageNumOf(post.body) == 2)
            postedAt = rig.pump.now();
        market.answer(post);
    };
    rig.flow.onBothUnratedClicked();

    // Page 2 is posted three times: once, then twice more, before the run gives up.
    EXPECT_EQ(market.postedPages, (std::vector<int>{1, 2, 2, 2}));
    ASSERT_TRUE(postedAt);
    // Status entries 0 and 1 announce pages 1 and 2, entries 2 and 3 the two re-posts, and entry 4
    // the failure.
    EXPECT_EQ(rig.controls.statusTexts.at(2), "正在重新获取第2页订单号");
    EXPECT_EQ(rig.controls.statusTexts.at(4), "第2页订单号获取失败");
    EXPECT_EQ(rig.controls.lastStatus(), "第2页订单号获取失败，已取15单，1单无成交时间");
    // Gave up after thirty seconds of (virtual) waiting for the last post, not before.
    const int detailTime = 15 * 1000;
    EXPECT_EQ(rig.pump.now() - *postedAt - detailTime, CollectionRun::pageWaitLimit);
    // What did come is kept and timed; the timers run again.
    EXPECT_EQ(rig.bothList.rowCount(), 15);
    EXPECT_EQ(rig.pages.fetched.size(), 15u);
    EXPECT_EQ(rig.controls.periods[Timer::daysLeft], daysLeftPeriod);
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], keepAlivePeriod);
    // A page that turns up later is not taken for an answer.
    EXPECT_EQ(rig.state.bothUnratedPending, 0);
    rig.browser.load(queryAddress(QueryKind::bothUnrated), resultPage({{"777", "late"}}));
    EXPECT_EQ(rig.bothList.rowCount(), 15);
}

TEST(Run, ARefusedPostEndsTheLoopAtOnce) {
    Rig rig;
    rig.browser.acceptPosts = false;
    rig.flow.onBuyerRatedClicked();
    // Three attempts for page 1, none of them waited on, so the run ends before pageWaitLimit.
    EXPECT_EQ(rig.browser.posts.size(), 3u);
    EXPECT_EQ(rig.controls.lastStatus(), "第1页订单号获取失败，已取0单");
    EXPECT_LT(rig.pump.now(), CollectionRun::pageWaitLimit);
    EXPECT_EQ(rig.state.buyerRatedPending, 0);
}

TEST(Run, ADetailAnswerAfterASortGoesToItsOrder) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {3});
    market.serveDetails(3);
    // Order 2 (newest deal) stands at the top; while order 1 is fetched the seller sorts the list,
    // which moves the dated order 2 below the undated ones.
    const std::string second = orderDetailAddress(QueryKind::bothUnrated, 2, orderNumber(1));
    // The hook runs while a detail address is being fetched, letting the test change the list
    // mid-read.
    rig.pages.whileFetching = [&](const std::string& url) {
        if (url == second)
            rig.flow.onListHeaderClicked(ListId::bothUnrated, daysLeftColumn);
    };
    rig.flow.onBothUnratedClicked();

    EXPECT_EQ(rig.pages.fetched.size(), 3u);
    for (const OrderRow& row : rig.bothList.rows())
        EXPECT_EQ(row.dealTimeText, dealTimeOf(std::stoi(row.orderNumber) - 31000)) << row.orderNumber;
}

TEST(Run, AnOrderRatedDuringTheDetailLoopIsNotLookedUp) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {3});
    market.serveDetails(3);
    // On the first fetch, which is row 1, order 2, order 1's row is deleted before the loop
    // reaches it.
    rig.pages.whileFetching = [&](const std::string&) {
        const int row = rig.bothList.findOrder(orderNumber(1));
        rig.bothList.deleteRow(row);
    };
    rig.flow.onBothUnratedClicked();

    EXPECT_EQ(rig.bothList.rowCount(), 2);
    EXPECT_EQ(rig.pages.fetched.size(), 2u);
    for (const OrderRow& row : rig.bothList.rows())
        EXPECT_EQ(row.dealTimeText, dealTimeOf(std::stoi(row.orderNumber) - 31000)) << row.orderNumber;
}

TEST(Run, OrdersThatHaveADealTimeAreNotReadAgain) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {6});
    market.serveDetails(6);
    rig.flow.onBothUnratedClicked();
    ASSERT_EQ(rig.pages.fetched.size(), 6u);

    // Collecting again reads only the order whose page showed no deal time.
    rig.pages.fetched.clear();
    rig.now = makeDateTime(2024, 5, 21, 12, 0, 0);
    rig.flow.onBothUnratedClicked();
    // Indexes 0–5 all have deal times (index 11 is not among them), so a second run fetches
    // nothing.
    ASSERT_EQ(rig.pages.fetched.size(), 0u); // order 11 is not among the six
    EXPECT_EQ(rig.bothList.rowCount(), 6);
    // Days left still move on with the clock.
    EXPECT_EQ(rig.bothList.cellText(rig.bothList.findOrder(orderNumber(5)), daysLeftColumn), "9.0天");
}

TEST(Run, FailedDetailReadsAreRetriedOnceAtTheEndAndTheRestMarked) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {5});
    market.serveDetails(5);
    const auto failing = [&](int order) {
        // With one page of 5 the rows read 4, 3, 2, 1, 0, so order k sits at row 5 - k: order 1 at
        // row 4, order 3 at row 2.
        const std::string address = orderDetailAddress(QueryKind::bothUnrated, 5 - order, orderNumber(order));
        return address;
    };
    // Order 1 fails once (a 500 page), order 3 twice (nothing comes back).
    rig.pages.replies[failing(1)] = {{Bytes{'x'}, 500, failing(1)}};
    rig.pages.replies[failing(3)] = {{Bytes(), 0, failing(3)}, {Bytes(), 0, failing(3)}};
    rig.flow.onBothUnratedClicked();

    // Five first-pass fetches plus two retries. The retries go in row order: row 2 (order 3)
    // before row 4 (order 1).
    EXPECT_EQ(rig.pages.fetched.size(), 7u);
    EXPECT_EQ(rig.pages.fetched[5], failing(3)); // retried after the first pass, in its order
    EXPECT_EQ(rig.pages.fetched[6], failing(1));
    EXPECT_EQ(rig.bothList.cellText(rig.bothList.findOrder(orderNumber(1)), dealTimeColumn), dealTimeOf(1));
    EXPECT_TRUE(rig.bothList.dealTimeUnread(rig.bothList.findOrder(orderNumber(3))));
    EXPECT_FALSE(rig.bothList.dealTimeUnread(rig.bothList.findOrder(orderNumber(1))));
    EXPECT_EQ(rig.bothList.findOrder(orderNumber(3)), 0); // unread rows stay on top
    EXPECT_EQ(rig.controls.lastStatus(), "已取5单，1单成交时间未取到");

    // The next run reads only that row, and the mark goes once it is read.
    rig.pages.fetched.clear();
    // Only order 3 is still unread, so a single fetch follows, and the status no longer reports a
    // missing deal time.
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(rig.pages.fetched.size(), 1u);
    EXPECT_FALSE(rig.bothList.dealTimeUnread(rig.bothList.findOrder(orderNumber(3))));
    EXPECT_EQ(rig.controls.lastStatus(), "全部未评价订单获取完毕，共5单");
}

TEST(Run, ASignInPageAmongTheDetailsStopsTheReadingAndMarksTheRest) {
    Rig rig;
    Market market(rig, QueryKind::buyerRated, {6});
    market.serveDetails(6);
    const std::string third = orderDetailAddress(QueryKind::buyerRated, 3, orderNumber(3));
    rig.pages.replies[third] = {{Bytes{'<', 'p', '>'}, 200, "https://login.market.test/member/login.jhtml"}};
    rig.flow.onBuyerRatedClicked();
    // Reading stops at the third detail, which met the sign-in page.
    EXPECT_EQ(rig.pages.read.size(), 3u);
    int unread = 0;
    for (int r = 0; r < 6; ++r)
        unread += rig.bothList.dealTimeUnread(r) || rig.buyerList.dealTimeUnread(r) ? 1 : 0;
    // The third order and the three below it stay unread: 6 - 3 + 1 = 4.
    EXPECT_EQ(unread, 4);
    EXPECT_EQ(rig.controls.lastStatus(),
              "已取6单，4单成交时间未取到：登录已失效，请在浏览器中重新登录后再取");
}

// Where the browser is sent when a run stops: only a barrier met outside it brings it the account
// page, and only a failed page that left nothing to see brings it the sold-orders page.
enum class PageTwo { served, signIn, blank, errorPage };

struct StopCase {
    const char* name;
    QueryKind kind;
    // The third detail read meets this instead of the detail page; empty for the detail page.
    std::string thirdDetailAddress;
    std::string thirdDetailBody;
    PageTwo pageTwo;
    std::vector<std::string> navigations;
};

class RunStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(RunStop, ShowsThePageTheSellerNeeds) {
    const StopCase& c = GetParam();
    Rig rig;
    Market market(rig, c.kind, {15, 5});
    market.serveDetails(20);
    // Page 2 is read only when it is served, which changes the third row. With {15, 5}: both pages
    // give 19, 18, 17, so row 3 is order 17; page 1 alone gives 14, 13, 12, so row 3 is order 12.
    if (!c.thirdDetailAddress.empty()) {
        const int thirdRow = 3;
        const std::size_t pagesRead = c.pageTwo == PageTwo::served ? 2 : 1;
        const std::string order = market.mergedOrder(pagesRead).at(thirdRow - 1);
        const std::string body = c.thirdDetailBody;
        // The reply carries its own final address, so the detail read ends at thirdDetailAddress
        // with thirdDetailBody.
        rig.pages.replies[orderDetailAddress(c.kind, thirdRow, order)] = {
            {Bytes(body.begin(), body.end()), 200, c.thirdDetailAddress}};
    }
    rig.browser.onPost = [&](const Post& post) {
        // Page 1 is always answered; page 2 comes as pageTwo says.
        if (pageNumOf(post.body) == 1 || c.pageTwo == PageTwo::served)
            return market.answer(post);
        const std::string address = post.address;
        rig.pump.after(200, [&rig, &c, address] {
            if (c.pageTwo == PageTwo::signIn)
                rig.browser.load("https://login.market.test/member/login.jhtml?redirectURL=x",
                                 "<html><body>sign in</body></html>");
            else if (c.pageTwo == PageTwo::blank)
                rig.browser.load(address, "<html><head></head><body></body></html>");
            else
                rig.browser.load(address, "<html><head></head><body><h1>500 系统繁忙</h1></body></html>",
                                 false);
        });
    };
    // Nothing is opened while the run is still going.
    std::size_t navigationsDuringRun = 0;
    // At 2500 virtual ms the run is still going, and nothing may have been opened yet.
    rig.pump.at(2500, [&] { navigationsDuringRun = rig.browser.navigations.size(); });
    startRun(rig, c.kind);
    EXPECT_EQ(navigationsDuringRun, 0u);
    EXPECT_EQ(rig.browser.navigations, c.navigations);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, RunStop,
    ::testing::Values(
        StopCase{"completeStaysPut", QueryKind::bothUnrated, "", "", PageTwo::served, {}},
        StopCase{"signInAtAFetchedDetail",
                 QueryKind::bothUnrated,
                 "https://login.market.test/member/login.jhtml?redirectURL=x",
                 "<p>",
                 PageTwo::served,
                 {accountPageAddress()}},
        StopCase{"checkAtAReadDetail",
                 QueryKind::buyerRated,
                 "https://trade.market.test/detail",
                 "<form action=\"/_____tmd_____/verify\"></form>",
                 PageTwo::served,
                 {accountPageAddress()}},
        StopCase{"checkPageAtAReadDetailAddress",
                 QueryKind::buyerRated,
                 "https://trade.market.test/_____tmd_____/punish",
                 "<p>",
                 PageTwo::served,
                 {accountPageAddress()}},
        StopCase{"signInOnAResultPageIsAlreadyShown", QueryKind::bothUnrated, "", "", PageTwo::signIn, {}},
        StopCase{"blankFailedPageGivesWayToTheSoldOrdersPage",
                 QueryKind::buyerRated,
                 "",
                 "",
                 PageTwo::blank,
                 {startAddress()}},
        StopCase{"theMarketplacesErrorPageStays", QueryKind::buyerRated, "", "", PageTwo::errorPage, {}},
        StopCase{"aBarrierAtADetailAfterAFailedPageWins",
                 QueryKind::buyerRated,
                 "https://login.market.test/member/login.jhtml",
                 "<p>",
                 PageTwo::blank,
                 {accountPageAddress()}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Run, TheSignInPageTheRunOpenedKeepsTheRunsStatus) {
    Rig rig;
    rig.state.sellerId = "4242";
    Market market(rig, QueryKind::buyerRated, {6});
    market.serveDetails(6);
    const std::string third = orderDetailAddress(QueryKind::buyerRated, 3, orderNumber(3));
    // The third detail read ends at the login address, which sends the browser to the account page
    // once the run stops.
    rig.pages.replies[third] = {{Bytes{'<', 'p', '>'}, 200, "https://login.market.test/member/login.jhtml"}};
    rig.flow.onBuyerRatedClicked();
    ASSERT_EQ(rig.browser.navigations, std::vector<std::string>{accountPageAddress()});
    const std::string said = rig.controls.lastStatus();
    // The sign-in page that navigation leads to must leave the run's last status in place, while
    // it sets signInLapsed.
    rig.browser.load("https://login.market.test/member/login.jhtml?redirectURL=x", "<html>sign in</html>");
    EXPECT_EQ(rig.controls.lastStatus(), said);
    EXPECT_TRUE(rig.state.signInLapsed);
}

TEST(Run, TheKeepAliveStaysStoppedWhenTheAccountPageLoadsDuringARun) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {3});
    market.serveDetails(3);
    std::optional<int> periodAfterAccountPage;
    // The account page loads mid-run at 1500 ms; the keep-alive must stay at 0 until the run
    // restarts it.
    rig.pump.at(1500, [&] {
        rig.browser.load("https://" + accountPageKey(), "<html></html>");
        periodAfterAccountPage = rig.controls.periods[Timer::keepAlive];
    });
    rig.flow.onBothUnratedClicked();
    ASSERT_TRUE(periodAfterAccountPage);
    EXPECT_EQ(*periodAfterAccountPage, 0);
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], keepAlivePeriod);
}

TEST(Run, AClickOnACollectButtonDuringARunIsRefused) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 4});
    market.serveDetails(19);
    // Both clicks come at 500 ms while page 1 is still on its way, and both are ignored.
    rig.pump.at(500, [&] {
        rig.flow.onBuyerRatedClicked();
        rig.flow.onBothUnratedClicked();
    });
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(market.postedPages, (std::vector<int>{1, 2}));
    for (const Post& post : rig.browser.posts)
        EXPECT_EQ(post.body.find("OTHER_HAS_COMMENT"), std::string::npos);
    EXPECT_EQ(rig.bothList.rowCount(), 19);
    EXPECT_EQ(rig.buyerList.rowCount(), 0);

    // Once it is over, the next click runs.
    rig.browser.onPost = [&](const Post& post) {
        // Every post now gets an empty result after 100 ms, so the buyerRated run posts page 1
        // only, making three posts in all.
        rig.pump.after(100, [&rig, address = post.address] { rig.browser.load(address, resultPage({})); });
    };
    rig.flow.onBuyerRatedClicked();
    EXPECT_EQ(rig.browser.posts.size(), 3u);
    EXPECT_NE(rig.browser.posts.back().body.find("OTHER_HAS_COMMENT"), std::string::npos);
}

TEST(Run, ACompleteRunDropsOrdersTheMarketplaceNoLongerListsAnIncompleteOneNothing) {
    Rig rig;
    Market market(rig, QueryKind::bothUnrated, {15, 3});
    market.serveDetails(18);
    rig.flow.onBothUnratedClicked();
    ASSERT_EQ(rig.bothList.rowCount(), 18);

    // Order 4 was rated elsewhere: the marketplace lists the others only.
    market.pages = {{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {16, 17}};
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(rig.bothList.rowCount(), 17);
    EXPECT_EQ(rig.bothList.findOrder(orderNumber(4)), -1);
    EXPECT_EQ(rig.controls.lastStatus(), "全部未评价订单获取完毕，共17单，1单无成交时间");

    // A run that misses a page cannot tell: nothing leaves the list.
    market.pages = {{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {16}};
    // Page 2 never loads, so the run is incomplete: order 17, listed only on that page, stays.
    market.silentPages = {2};
    rig.flow.onBothUnratedClicked();
    EXPECT_EQ(rig.bothList.rowCount(), 17);
    EXPECT_NE(rig.bothList.findOrder(orderNumber(17)), -1);
}

} // namespace
} // namespace quelbrin::testing
