// SPDX-License-Identifier: GPL-3.0-or-later
// Collection runs on a bad day: a lapsed sign-in, a human check, dropped and failing pages. Each run
// must keep what it got, recover what a second try can recover, and say exactly how it ended.
#include "browser/browser.h"
#include "journeyharness.h"
#include "market/addresses.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// The expected counts below follow from this. A run that stops after page 1 keeps 15 orders, and a
// run with no faults makes 20 detail requests.
constexpr int ordersOfEachKind = 20; // two query pages: 15 and 5
// The sold-items list is POSTed to this route once per page. Faults set with method POST hit only
// these page requests, and postedPages reads the page numbers from their bodies.
const std::string queryPath = "/trade/itemlist/list_sold_items.htm";
// Deal times are read from this per-order route. A fault here leaves deal times unread but does
// not touch the pages already collected.
const std::string detailPath = "/trade/detail/trade_item_detail.htm";
// This is the tail of every status that ends a run on a lapsed sign-in. Tests compare whole
// statuses built from it.
const std::string signInAdvice = "登录已失效，请在浏览器中重新登录后再取";

} // namespace

// All test functions share one signed-in harness. Each test therefore starts with freshStart, and
// a test that lets the sign-in lapse signs in again before the next test needs it.
class HonestRunsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;

    // Returns the simulator's open orders of one kind. checkRows expects the first `count` of them
    // to be the ones collected.
    std::vector<OrderState> open(bool bothUnrated) {
        return h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated");
    }

    // The rows are the simulator's first `count` open orders, each with its own deal time where read.
    // Returns how many rows show a deal time, or -1 when a row is wrong or missing.
    int checkRows(bool bothUnrated, std::size_t count) {
        const OrderRows& rows = h_->list(bothUnrated).rows();
        const auto expected = open(bothUnrated);
        // The row count is checked first, so a list with extra or missing rows fails before any
        // lookup.
        if (rows.rowCount() != static_cast<int>(count))
            return -1;
        int dated = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // A negative row means the order was not collected.
            const int row = rows.findOrder(expected[i].number);
            if (row < 0 || rows.cellText(row, buyerAccountColumn) != expected[i].buyerNick)
                return -1;
            const std::string shown = rows.cellText(row, dealTimeColumn);
            // A shown deal time must equal the simulator's. An empty cell passes here and is
            // judged by the unread mark below.
            if (!shown.empty() && shown != expected[i].dealTime)
                return -1;
            if (shown.empty() != rows.dealTimeUnread(row))
                return -1; // an order without its deal time must be marked, and only such one
            // For example, when the sign-in lapses at the sixth detail read, 5 rows are dated and
            // 15 are marked, so the result is 5.
            dated += shown.empty() ? 0 : 1;
        }
        return dated;
    }

    // Gathers the page number of each POST to the query route, in the order of the request log, so
    // a page that is posted again shows up again; for example, page 2 failing three times gives
    // {1, 2, 2, 2}. The number is read from the body just after "&pageNum=", which is 9 characters
    // long, and std::stoi stops at the first character that is not a digit.
    std::vector<int> postedPages() {
        std::vector<int> pages;
        for (const LoggedRequest& request : h_->sim().requestLog())
            if (request.method == "POST" && request.path == queryPath)
                pages.push_back(std::stoi(request.body.substr(request.body.find("&pageNum=") + 9)));
        return pages;
    }

    // Reads an empty string while the page has no body, so a page that is still loading counts as
    // showing nothing.
    QString shownText() {
        return h_->runScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }

    // The browser shows a page of the marketplace with something in it.
    bool showsMarketplacePage() {
        // The address alone would accept a blank page at a marketplace address, and the text check
        // rules that out.
        return h_->address().find("market.test") != std::string::npos && !shownText().trimmed().isEmpty();
    }

    // Empties both lists and clears the faults and the request log, so each test's request counts
    // start from zero. A failed check in here returns only from this helper, not from the calling
    // test.
    void freshStart() {
        h_->clearLists();
        QVERIFY(h_->sim().clearFaults());
        QVERIFY(h_->sim().clearLog());
    }

    void signInAgain() {
        h_->session().mainWindow().mainBrowser().navigate(accountPageAddress());
        // The sign-in page that comes back to the account page, not one left from before.
        QVERIFY(h_->waitForAddressContaining("redirectURL=https%3A%2F%2Fi.market.test"));
        QVERIFY(h_->signIn());
        // The longer wait covers the sign-in, the redirect and the account page loading one after
        // another.
        QVERIFY2(h_->waitForAddressContaining("i.market.test/my_taobao.htm", 30000), h_->address().c_str());
    }

private Q_SLOTS:
    void initTestCase() {
        // noDealTime is 0, so every order has a deal time for the detail pages to give.
        h_ = std::make_unique<JourneyHarness>(Scenario{
            .seed = 31, .bothUnrated = ordersOfEachKind, .buyerRated = ordersOfEachKind, .noDealTime = 0});
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void signInLapsesBeforePageTwoThenCollectingAgainRecoversAll() {
        freshStart();
        // With after 1 and count 1, page 1 is answered and the request for page 2 finds the
        // sign-in expired.
        QVERIFY(
            h_->sim().addFault(
                {.route = queryPath, .kind = FaultKind::expire, .after = 1, .count = 1, .method = "POST"}) >
            0);
        h_->collect(true);
        QCOMPARE(h_->statusText(), "已取15单，第2页起未取到：" + signInAdvice);
        // A result of 0 means no detail page was read before the run stopped, so all 15 rows carry
        // the unread mark.
        QCOMPARE(checkRows(true, 15), 0);
        QCOMPARE(h_->detailRequests(), 0);
        QCOMPARE(h_->session().mainWindow().keepAliveTimer().period(), 600000);

        signInAgain();
        QVERIFY(h_->sim().clearLog());
        // Once signed in again, a fresh run reads both pages and one detail page for each of the
        // 20 orders.
        h_->collect(true);
        QCOMPARE(h_->statusText(), completeStatus(open(true)));
        QCOMPARE(checkRows(true, ordersOfEachKind), ordersOfEachKind);
        QCOMPARE(h_->detailRequests(), ordersOfEachKind);

        // Once every order has its deal time, collecting again reads pages only.
        QVERIFY(h_->sim().clearLog());
        QElapsedTimer repeat;
        // The time is only printed and is not checked.
        repeat.start();
        h_->collect(true);
        qInfo("repeat run over %d listed orders: %lld ms", ordersOfEachKind,
              static_cast<long long>(repeat.elapsed()));
        QCOMPARE(h_->statusText(), completeStatus(open(true)));
        QCOMPARE(h_->detailRequests(), 0);
        QCOMPARE(postedPages(), (std::vector<int>{1, 2}));
    }

    // Each kind of failure (error status, empty page, cut connection) is applied in turn to page
    // 2.
    void aPageFailingThreeTimesStopsTheRunAndKeepsWhatCame_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("errorStatus") << static_cast<int>(FaultKind::status);
        QTest::newRow("emptyPage") << static_cast<int>(FaultKind::empty);
        QTest::newRow("cutOff") << static_cast<int>(FaultKind::reset);
    }

    void aPageFailingThreeTimesStopsTheRunAndKeepsWhatCame() {
        QFETCH(int, kind);
        freshStart();
        // Page 1 is answered, then page 2 fails on three tries in a row.
        QVERIFY(h_->sim().addFault({.route = queryPath,
                                    .kind = static_cast<FaultKind>(kind),
                                    .status = 500,
                                    .after = 1,
                                    .count = 3,
                                    .method = "POST"}) > 0);
        h_->collect(false);
        // After the third failure of page 2 the run posts nothing more.
        QCOMPARE(postedPages(), (std::vector<int>{1, 2, 2, 2}));
        QCOMPARE(h_->statusText(), std::string("第2页订单号获取失败，已取15单"));
        // The fault touches only the list route, so the 15 kept orders still get their deal times.
        QCOMPARE(checkRows(false, 15), 15);
        // The browser is left on a page the marketplace sent, not on an empty area.
        QVERIFY2(QTest::qWaitFor([&] { return showsMarketplacePage(); }, 10000),
                 qPrintable(QStringLiteral("at %1: %2")
                                .arg(QString::fromStdString(h_->address()), shownText().left(200))));
        // Either the marketplace's error text or its search form counts as a page the marketplace
        // sent.
        QVERIFY2(shownText().contains(QStringLiteral("服务器开小差了")) ||
                     h_->runScript(QStringLiteral("!!document.getElementById('search-form')")).toBool(),
                 qPrintable(shownText().left(200)));
    }

    void aPageCutOffOnceIsPostedAgainAndTheRunCompletes() {
        freshStart();
        QVERIFY(
            h_->sim().addFault(
                {.route = queryPath, .kind = FaultKind::reset, .after = 1, .count = 1, .method = "POST"}) >
            0);
        h_->collect(false);
        // A single cut costs exactly one extra post of page 2.
        QCOMPARE(postedPages(), (std::vector<int>{1, 2, 2}));
        QVERIFY2(h_->statusText() == completeStatus(open(false)), h_->statusText().c_str());
        QCOMPARE(checkRows(false, ordersOfEachKind), ordersOfEachKind);
    }

    void detailPagesFailingOnceAreReadAtTheEnd() {
        freshStart();
        // The first three detail reads succeed, then five fail in a row. With each failed order
        // read again at the end, that makes 20 + 5 requests.
        QVERIFY(h_->sim().addFault(
                    {.route = detailPath, .kind = FaultKind::status, .status = 500, .after = 3, .count = 5}) >
                0);
        h_->collect(false);
        QCOMPARE(h_->detailRequests(), ordersOfEachKind + 5);
        QVERIFY2(h_->statusText() == completeStatus(open(false)), h_->statusText().c_str());
        QCOMPARE(checkRows(false, ordersOfEachKind), ordersOfEachKind);
    }

    void signInLapsesDuringTheDetailsAndTheUnreadRowsAreMarked() {
        freshStart();
        // Five details are read, and the sixth finds the sign-in lapsed and ends the detail reads.
        // That gives 6 requests, 5 dated rows and 15 unread.
        QVERIFY(h_->sim().addFault({.route = detailPath, .kind = FaultKind::expire, .after = 5, .count = 1}) >
                0);
        h_->collect(false);
        QCOMPARE(h_->detailRequests(), 6);
        QCOMPARE(h_->statusText(), "已取20单，15单成交时间未取到：" + signInAdvice);
        QCOMPARE(checkRows(false, ordersOfEachKind), 5);
        // The next tests need a valid sign-in.
        signInAgain();
    }

    void aHumanCheckOnPageOneIsPassedInThePageThenCollectingWorks() {
        freshStart();
        // The check comes on the first list POST, so nothing at all is collected.
        QVERIFY(h_->sim().addFault(
                    {.route = queryPath, .kind = FaultKind::verify, .count = 1, .method = "POST"}) > 0);
        h_->collect(false);
        QCOMPARE(h_->statusText(),
                 std::string("已取0单，第1页起未取到：需要安全验证，请在浏览器中完成验证后再取"));
        QCOMPARE(h_->list(false).rows().rowCount(), 0);
        // Clicking the page's verify element passes the check. Collecting waits until the search
        // form is back.
        QVERIFY(h_->runScript(QStringLiteral("document.getElementById('verify').click(); true;")).toBool());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return h_->runScript(QStringLiteral("!!document.getElementById('search-form')")).toBool();
            },
            10000));
        h_->collect(false);
        QVERIFY2(h_->statusText() == completeStatus(open(false)), h_->statusText().c_str());
        QCOMPARE(checkRows(false, ordersOfEachKind), ordersOfEachKind);
    }

    void aHumanCheckAtADetailReadIsBroughtToTheBrowserAndPassedThere() {
        freshStart();
        // Six details are read and the seventh meets the check, which leaves 14 unread.
        QVERIFY(h_->sim().addFault({.route = detailPath, .kind = FaultKind::verify, .after = 6, .count = 1}) >
                0);
        h_->collect(true);
        QCOMPARE(h_->detailRequests(), 7);
        QCOMPARE(h_->statusText(),
                 std::string("已取20单，14单成交时间未取到：需要安全验证，请在浏览器中完成验证后再取"));
        QCOMPARE(checkRows(true, ordersOfEachKind), 6);
        // The browser was on the result page; now it shows the check, where the account page was asked for.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return h_->runScript(QStringLiteral("!!document.getElementById('verify')")).toBool(); },
                20000),
            h_->address().c_str());
        QVERIFY2(h_->address().find("i.market.test") != std::string::npos, h_->address().c_str());
        QVERIFY(h_->runScript(QStringLiteral("document.getElementById('verify').click(); true;")).toBool());
        // Through the check, the account page comes and the identity is picked up again.
        QVERIFY2(h_->waitForStatus("卖家内部ID和旺旺号已获取成功。"), h_->statusText().c_str());
        QVERIFY(h_->sim().clearLog());
        h_->collect(true);
        // Only the 14 orders still missing a deal time are read again, and the 6 already dated are
        // left alone.
        QCOMPARE(h_->detailRequests(), 14);
        QVERIFY2(h_->statusText() == completeStatus(open(true)), h_->statusText().c_str());
        QCOMPARE(checkRows(true, ordersOfEachKind), ordersOfEachKind);
    }

    void aSignInLapsingAtADetailReadBringsTheSignInPageToTheBrowser() {
        freshStart();
        // Eight details are read and the ninth finds the lapse, which leaves 12 unread.
        QVERIFY(h_->sim().addFault({.route = detailPath, .kind = FaultKind::expire, .after = 8, .count = 1}) >
                0);
        h_->collect(false);
        QCOMPARE(h_->detailRequests(), 9);
        QCOMPARE(h_->statusText(), "已取20单，12单成交时间未取到：" + signInAdvice);
        // The sign-in page that returns to the account page, opened by the program itself.
        QVERIFY2(h_->waitForAddressContaining("redirectURL=https%3A%2F%2Fi.market.test"),
                 h_->address().c_str());
        QVERIFY(h_->runScript(QStringLiteral("!!document.getElementById('login-form')")).toBool());
        // Still the run's own account of what happened.
        QCOMPARE(h_->statusText(), "已取20单，12单成交时间未取到：" + signInAdvice);
        QVERIFY(h_->signIn());
        QVERIFY2(h_->waitForStatus("卖家内部ID和旺旺号已获取成功。", 30000), h_->statusText().c_str());
        QVERIFY(h_->sim().clearLog());
        h_->collect(false);
        QCOMPARE(h_->detailRequests(), 12);
        QVERIFY2(h_->statusText() == completeStatus(open(false)), h_->statusText().c_str());
        QCOMPARE(checkRows(false, ordersOfEachKind), ordersOfEachKind);
    }

    void aCompleteRunLeavesTheBrowserWhereItIs() {
        freshStart();
        h_->collect(false);
        QVERIFY2(h_->statusText() == completeStatus(open(false)), h_->statusText().c_str());
        const std::string after = h_->address();
        QTest::qWait(1500);
        QCOMPARE(h_->address(), after);
        // The browser stays on the list page the run finished on.
        QVERIFY(after.find("list_sold_items.htm") != std::string::npos);
    }

    void theRatingManagerOpenedDuringAPageWaitLosesNothing() {
        freshStart();
        QVERIFY(
            h_->sim().addFault(
                {.route = queryPath, .kind = FaultKind::delay, .ms = 3000, .count = 1, .method = "POST"}) >
            0);
        // The click lands halfway through the 3-second wait for page 1.
        QTimer::singleShot(1500, [&] {
            QTest::mouseClick(&h_->session().mainWindow().ratingManagerButton(), Qt::LeftButton);
        });
        std::vector<std::string> statuses;
        QTimer watch;
        // Every 20 ms the status is recorded when it differs from the last one recorded, which
        // gives the sequence of statuses the run showed.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (statuses.empty() || statuses.back() != h_->statusText())
                statuses.push_back(h_->statusText());
        });
        watch.start(20);
        h_->collect(false);
        watch.stop();
        QVERIFY2(h_->statusText() == completeStatus(open(false)), h_->statusText().c_str());
        QCOMPARE(checkRows(false, ordersOfEachKind), ordersOfEachKind);
        // rfind with position 0 tests for a prefix, so a completion status is allowed only as the
        // last one shown.
        for (const std::string& shown : statuses)
            QVERIFY2(shown.rfind("全部未评价订单获取完毕", 0) != 0 || &shown == &statuses.back(),
                     shown.c_str());
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void cleanupTestCase() {
        // The faults are cleared while the simulator is still there, before the harness is
        // destroyed.
        if (h_)
            h_->sim().clearFaults();
        h_.reset();
    }
};

QUELBRIN_E2E_MAIN(HonestRunsTest)

#include "honestruns_test.moc"
