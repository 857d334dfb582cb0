// SPDX-License-Identifier: GPL-3.0-or-later
// Three shops, the first on screen: a scheduled run collects every shop, the others in pages of
// their own that nobody sees, and the page on screen never moves; a shop whose sign-in lapsed is
// skipped with one notice that names it; a notice's click shows its shop. Each run leaves a line
// per shop in 运行记录.
#include "app/activity.h"
#include "app/desktopwatch.h"
#include "app/programsettings.h"
#include "app/runjournal.h"
#include "app/session.h"
#include "app/shopdesk.h"
#include "browser/browser.h"
#include "flow/summaries.h"
#include "journeyharness.h"
#include "market/markettime.h"
#include "notificationrecorder.h"
#include "orders/ordering.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "store/orderstore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <set>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// Handed to the desktop watch as its test period in initTestCase, together with a test idle value
// of 0, before the harness starts.
constexpr int period = 4000;
// The sold-items list route. queryPosts counts POSTs to it, and the scheduled test requires each
// POST here that carries a seller id to name that id in its body.
const std::string queryPath = "/trade/itemlist/list_sold_items.htm";

// Gathers the order numbers the simulator holds open for one seller and one list kind into a set,
// so comparisons ignore order and collapse duplicates.
std::set<std::string> open(Simulator& sim, const std::string& sellerId, const char* kind) {
    std::set<std::string> numbers;
    for (const OrderState& order : sim.openOrders(kind, sellerId))
        numbers.insert(order.number);
    return numbers;
}

// Reads the order-number column of the shown rows into a set. Two rows for one order would
// collapse, so a match proves the same orders, not the same row count.
std::set<std::string> numbersOf(const OrderRows& rows) {
    const std::vector<std::string> all = column(rows, orderNumberColumn);
    return {all.begin(), all.end()};
}

// Stored counterpart of numbersOf, for comparing what a shop saved against what the simulator
// holds open.
std::set<std::string> stored(const StoredListContents& list) {
    std::set<std::string> numbers;
    for (const StoredOrder& order : list.orders)
        numbers.insert(order.number);
    return numbers;
}

} // namespace

// The slots share one harness, one notice recorder and the order number kept in lastDayOrder_. The
// notice-click test reads notices and the order left by the scheduled-run test, so it relies on Qt
// Test running slots in declaration order.
class ShopsOutOfSightTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> h_;
    // Registered on the session bus as "notices". Its bodies list is searched by text, and a
    // body's position there is what click turns into a notice id.
    NotificationRecorder recorder_;
    Credentials one_, two_, three_;
    // Set by the scheduled-run test, then read by the notice-click test to check which row is
    // selected.
    std::string lastDayOrder_;

    // Each step runs only if the one before it succeeded. The method adds a shop, signs that
    // account in there, and waits until its nick shows as the identity.
    bool addAndSignIn(int account) {
        return h_->session().shops().addShop() && h_->signInAs(account, true) &&
               h_->waitForIdentity(h_->sim().credentials(account).sellerNick);
    }

    // Gives 0 when no shop holds that seller.
    int numberOf(const Credentials& shop) {
        const Shop* found = h_->session().shops().shops().findBySeller(shop.sellerId);
        return found ? found->number : 0;
    }

    // Counts only POSTs to the list route in the seller's log. A before-and-after pair tells
    // whether that shop's orders were asked for again.
    int queryPosts(const std::string& sellerId) {
        int posts = 0;
        for (const LoggedRequest& request : h_->sim().requestLog(sellerId))
            posts += request.method == "POST" && request.path == queryPath ? 1 : 0;
        return posts;
    }

    // Sends ActionInvoked from the recorder's own connection, with the id set to the body's
    // position plus one and the action "default", as if the notice had been clicked.
    void click(int notice) {
        QDBusMessage signal = QDBusMessage::createSignal(
            NotificationRecorder::path(), NotificationRecorder::service(), QStringLiteral("ActionInvoked"));
        signal << static_cast<uint>(notice + 1) << QStringLiteral("default");
        recorder_.connection().send(signal);
    }

private Q_SLOTS:
    // Needs a session bus for the notices. Account 1 starts signed in, accounts 2 and 3 get shops
    // of their own, and shop 1 is put back on screen before any test runs.
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(recorder_.registerOnBus(QStringLiteral("notices")));
        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 41, .bothUnrated = 6, .buyerRated = 3}, std::string{}, [] {
                ProgramSettings settings;
                settings.setValue(QLatin1String(DesktopWatchSettings::testPeriodKey), period);
                settings.setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
            });
        one_ = h_->sim().credentials(1);
        two_ = h_->sim().credentials(2);
        three_ = h_->sim().credentials(3);
        const QString failure = h_->startSignedIn(true);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(addAndSignIn(2));
        QVERIFY(addAndSignIn(3));
        QVERIFY(h_->session().shops().showShop(numberOf(one_)));
        QVERIFY(h_->waitForIdentity(one_.sellerNick));
        // The shown shop's page has confirmed its identity and rests.
        QSignalSpy loads(&h_->session().mainWindow().mainBrowser(), &Browser::pageLoaded);
        // Each poll waits 3 s and passes only if no page loaded in that time and the address is
        // still the account page. The scheduled test then counts loads against a page that has
        // already settled.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qsizetype before = loads.count();
                QTest::qWait(3000);
                return loads.count() == before && h_->address().find("my_taobao") != std::string::npos;
            },
            60000));
    }

    // Runs after every test function, so a failing function leaves its own evidence.
    void cleanup() { h_->saveEvidenceIfFailed(); }

    void aScheduledRunCollectsEveryShopAndThePageOnScreenStays() {
        // Shop 2 has an order in its last day; shop 3's sign-in has lapsed.
        lastDayOrder_ = h_->sim().addOrderWithHoursLeft(10, two_.sellerId);
        QVERIFY(!lastDayOrder_.empty());
        QVERIFY(h_->sim().expireSessions(three_.sellerId));
        QVERIFY(h_->sim().clearLog());
        // The address and the load spy are taken after the log is cleared. Any later navigation of
        // the visible page would show up here.
        const std::string address = h_->address();
        QSignalSpy loads(&h_->session().mainWindow().mainBrowser(), &Browser::pageLoaded);

        // Turning on auto-collect starts the scheduled runs. The lapse notice for shop 3 must
        // arrive within 180 s.
        h_->session().desktopWatch().autoCollectAction().setChecked(true);
        const QString lapsed =
            QString::fromStdString("店铺“" + three_.sellerNick + "”登录已失效，请重新登录");
        QVERIFY(QTest::qWaitFor([&] { return recorder_.bodies.contains(lapsed); }, 180000));
        // Another run or two: the lapse is not told again, and the lapsed shop is not asked again.
        const int threePosts = queryPosts(three_.sellerId);
        const int twoPosts = queryPosts(two_.sellerId);
        QVERIFY(QTest::qWaitFor([&] { return queryPosts(two_.sellerId) > twoPosts; }, 120000));
        h_->session().desktopWatch().autoCollectAction().setChecked(false);
        // Auto-collect is switched off, then the test waits until nothing is busy, so the counts
        // below no longer move.
        QTRY_VERIFY_WITH_TIMEOUT(!h_->session().activity().busy(), 120000);
        QCOMPARE(recorder_.bodies.filter(lapsed).size(), 1);
        QCOMPARE(queryPosts(three_.sellerId), threePosts);

        // The page on screen never moved.
        QCOMPARE(loads.count(), 0);
        QCOMPARE(h_->address(), address);
        QCOMPARE(h_->session().shops().shops().shown(), numberOf(one_));

        // Each shop's own orders, deal times read with its own cookies.
        QCOMPARE(numbersOf(h_->list(true).rows()), open(h_->sim(), one_.sellerId, "bothUnrated"));
        QCOMPARE(numbersOf(h_->list(false).rows()), open(h_->sim(), one_.sellerId, "buyerRated"));
        // The store is flushed before the SQLite file is opened directly, so shop 2's rows are on
        // disk.
        h_->session().flushStore();
        OrderStore store(h_->dataFolder() + "/orders.sqlite3", std::time(nullptr));
        const StoredSeller second = store.load(two_.sellerId);
        QCOMPARE(stored(second.bothUnrated), open(h_->sim(), two_.sellerId, "bothUnrated"));
        QCOMPARE(stored(second.buyerRated), open(h_->sim(), two_.sellerId, "buyerRated"));
        std::set<std::string> withDealTime;
        for (const OrderState& order : h_->sim().orders(two_.sellerId))
            if (order.hasDealTime)
                withDealTime.insert(order.number);
        // Comparing two bools with != acts as exclusive or. Text must be present exactly when the
        // simulator order has a deal time, so a value never lands on an order that has none.
        for (const StoredListContents* list : {&second.bothUnrated, &second.buyerRated})
            for (const StoredOrder& order : list->orders)
                QVERIFY2(order.dealTimeText.empty() != (withDealTime.count(order.number) == 1),
                         order.number.c_str());
        const StoredSeller third = store.load(three_.sellerId);
        // A shop whose sign-in lapsed before any run stores nothing in either list.
        QVERIFY(third.bothUnrated.orders.empty() && third.buyerRated.orders.empty());
        // Nothing went to the marketplace as another shop than the one it was for.
        for (const LoggedRequest& request : h_->sim().requestLog())
            if (request.path == queryPath && request.method == "POST" && !request.sellerId.empty())
                QVERIFY(request.body.find(request.sellerId) != std::string::npos);

        // Shop 2's last-day order is told once, by shop.
        const QString lastDay = QString::fromStdString("店铺“" + two_.sellerNick + "”：");
        // Several runs saw the last-day order, yet the prefix naming shop 2 appears in exactly one
        // body.
        QCOMPARE(recorder_.bodies.filter(lastDay).size(), 1);

        // 运行记录: each run left a line per shop, the lapsed shop's naming its lapse once, the
        // others' with the counts of both their lists; the notice left its own.
        const std::vector<RunLine> log = h_->session().journal().runLines();
        const auto linesOf = [&log](const std::string& seller, RunKind kind) {
            std::vector<RunLine> lines;
            for (const RunLine& line : log)
                if (line.seller == seller && line.kind == kind)
                    lines.push_back(line);
            return lines;
        };
        // Shop 3 has one scheduled line in total, whose outcome is the lapse text, despite the
        // runs that followed.
        const std::vector<RunLine> threeRuns = linesOf(three_.sellerId, RunKind::scheduled);
        QCOMPARE(threeRuns.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(threeRuns[0].outcome), lapsed);
        QCOMPARE(threeRuns[0].shop, three_.sellerNick);
        const std::vector<RunLine> twoRuns = linesOf(two_.sellerId, RunKind::scheduled);
        // Shop 1 and shop 2 each have one scheduled line per run, so their counts match.
        QVERIFY(twoRuns.size() >= 2);
        QCOMPARE(linesOf(one_.sellerId, RunKind::scheduled).size(), twoRuns.size());
        // Recomputes the open counts from the stored deal-time texts at the market's current time,
        // in the same way the run line would state them.
        const auto openOf = [](const StoredListContents& list) {
            std::vector<std::string> dealTimes;
            for (const StoredOrder& order : list.orders)
                dealTimes.push_back(order.dealTimeText);
            return countOpenDeals(dealTimes, marketNow());
        };
        const std::string counts = listSummaryText(openOf(second.bothUnrated), openOf(second.buyerRated));
        // The front line is taken as the latest run. Its outcome must end with the summary text
        // and have something before it.
        const std::string& latest = twoRuns.front().outcome;
        QVERIFY2(latest.size() > counts.size() &&
                     latest.compare(latest.size() - counts.size(), counts.size(), counts) == 0,
                 latest.c_str());
        // The notice left its own journal line, which names the last-day order.
        const std::vector<RunLine> notices = linesOf(two_.sellerId, RunKind::notice);
        QCOMPARE(notices.size(), std::size_t{1});
        QVERIFY2(notices[0].outcome.find(lastDayOrder_) != std::string::npos, notices[0].outcome.c_str());
    }

    void aNoticeClickShowsItsShopAndOrder() {
        const QString lastDay = QString::fromStdString("店铺“" + two_.sellerNick + "”：");
        // Finds the position of the first body that starts with shop 2's prefix. With no match the
        // position equals the list size, and the check below fails.
        const qsizetype notice = std::find_if(recorder_.bodies.begin(), recorder_.bodies.end(),
                                              [&](const QString& body) { return body.startsWith(lastDay); }) -
                                 recorder_.bodies.begin();
        QVERIFY(notice < recorder_.bodies.size());
        click(static_cast<int>(notice));
        // The click must bring shop 2 on screen and select the last-day order's row in the
        // both-unrated list.
        QTRY_COMPARE_WITH_TIMEOUT(h_->session().shops().shops().shown(), numberOf(two_), 10000);
        const OrderListView& list = h_->list(true);
        QTRY_VERIFY_WITH_TIMEOUT(list.currentIndex().isValid(), 10000);
        QCOMPARE(list.rows().cellText(list.currentIndex().row(), orderNumberColumn), lastDayOrder_);
        QVERIFY(h_->waitForIdentity(two_.sellerNick));

        // The lapse's notice shows the lapsed shop, where the seller signs in again.
        const QString lapsed =
            QString::fromStdString("店铺“" + three_.sellerNick + "”登录已失效，请重新登录");
        // Shop 3's session expired, so showing it should land on a login address.
        click(static_cast<int>(recorder_.bodies.indexOf(lapsed)));
        QTRY_COMPARE_WITH_TIMEOUT(h_->session().shops().shops().shown(), numberOf(three_), 10000);
        QVERIFY(h_->waitForAddressContaining("login", 30000));
    }

    void cleanupTestCase() {
        // The harness is destroyed while the recorder is still registered, and only then is the
        // recorder taken off the bus.
        h_.reset();
        recorder_.unregister();
    }
};

QUELBRIN_E2E_MAIN(ShopsOutOfSightTest)
#include "shopsoutofsight_test.moc"
