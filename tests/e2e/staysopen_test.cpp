// SPDX-License-Identifier: GPL-3.0-or-later
// The program left open for the day: a lapsed sign-in is noticed outside any run, a run shows its
// progress, and the lists follow what the marketplace lists.
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/statusstrip.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// Route of the sold-items query; the fault added in anIncompleteRunRemovesNothing fails only POST
// requests to this path.
const std::string queryPath = "/trade/itemlist/list_sold_items.htm";

} // namespace

// Qt Test runs these private slots in declaration order on the one harness, so each test starts
// from the lists and sign-in the one before it left; for example, the lapsed-sign-in test signs in
// again so the runs after it can collect.
class StaysOpenTest : public QObject {
    Q_OBJECT

private:
    // Made in initTestCase and reset in cleanupTestCase; every test shares its simulator, session
    // and window.
    std::unique_ptr<JourneyHarness> h_;

    // Sorted so the list compares equal to open() whatever order the rows are shown in.
    std::vector<std::string> listed(bool bothUnrated) {
        auto orders = column(h_->list(bothUnrated).rows(), orderNumberColumn);
        std::sort(orders.begin(), orders.end());
        return orders;
    }

    // true reads the simulator's "bothUnrated" orders and false its "buyerRated" ones, sorted the
    // same way as listed().
    std::vector<std::string> open(bool bothUnrated) {
        std::vector<std::string> numbers;
        for (const OrderState& order : h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated"))
            numbers.push_back(order.number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    // An order of the list still inside its rating window, which the marketplace will let be rated.
    std::string rateableOrder(bool bothUnrated) {
        for (const OrderState& order : h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated"))
            if (!order.expired)
                return order.number;
        // Empty when every open order of the kind has expired; the first test that rates an order
        // checks for that.
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        // Seed 41 with 8 bothUnrated and 20 buyerRated orders; the 8 is the progress maximum
        // checked below.
        h_ = std::make_unique<JourneyHarness>(Scenario{.seed = 41, .bothUnrated = 8, .buyerRated = 20});
        // An empty text means the start worked, otherwise it is the failure shown by QVERIFY2.
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void aRunShowsItsProgressThenHidesIt() {
        const QProgressBar* bar = h_->session().mainWindow().statusBar().progressBar();
        QVERIFY(!bar->isVisible());
        std::vector<int> values;
        int total = 0;
        QTimer watch;
        // Samples the bar every 50 ms while collect runs, so collect has to let the event loop
        // turn for any sample to happen; a value is stored only when it differs from the last one,
        // so values holds the distinct steps the bar showed.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!bar->isVisible())
                return;
            total = bar->maximum();
            if (values.empty() || values.back() != bar->value())
                values.push_back(bar->value());
        });
        watch.start(50);
        h_->collect(true);
        watch.stop();
        // The maximum equals the scenario's 8 bothUnrated orders.
        QCOMPARE(total, 8);
        QVERIFY2(values.size() >= 4, qPrintable(QString::number(values.size())));
        // Steps may only go forward; a bar that moved back would fail here.
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(!bar->isVisible());
        QCOMPARE(listed(true), open(true));
    }

    void aLapsedSignInIsToldAndSigningInAgainClearsIt() {
        MainWindow& window = h_->session().mainWindow();
        // Sessions are expired on the simulator, and the keep-alive tick is emitted at once so the
        // check happens now and outside any run.
        QVERIFY(h_->sim().expireSessions());
        Q_EMIT window.keepAliveTimer().tick();
        QVERIFY2(h_->waitForStatus("登录已失效，请在浏览器中重新登录"), h_->statusText().c_str());
        // After the notice both collect buttons are still usable.
        QVERIFY(window.bothUnratedButton().isEnabled());
        QVERIFY(window.buyerRatedButton().isEnabled());

        QVERIFY(h_->signIn());
        // Signing in again can take a while, hence the 30 s wait for the status that follows a
        // good sign-in.
        QVERIFY2(h_->waitForStatus("卖家内部ID和旺旺号已获取成功。", 30000), h_->statusText().c_str());
    }

    void anOrderRatedElsewhereLeavesTheListAfterACompleteRun() {
        h_->collect(false);
        QCOMPARE(listed(false), open(false));
        const std::string rated = rateableOrder(false);
        QVERIFY(!rated.empty());
        // Rating on the simulator stands for rating on the marketplace, outside the program.
        QVERIFY(h_->sim().rateOrder(rated));
        h_->collect(false);
        // The complete-run status built from the current open orders shows that the run finished
        // every page.
        QCOMPARE(h_->statusText(), completeStatus(h_->sim().openOrders("buyerRated")));
        QCOMPARE(listed(false), open(false));
        // -1 means the rated order has no row left.
        QCOMPARE(h_->list(false).rows().findOrder(rated), -1);
    }

    void anIncompleteRunRemovesNothing() {
        const auto before = listed(false);
        const std::string rated = rateableOrder(false);
        QVERIFY(h_->sim().rateOrder(rated));
        // POSTs to the query route answer 500 after the first one passes, three times; addFault
        // returns a positive value once the fault is in place.
        QVERIFY(h_->sim().addFault({.route = queryPath,
                                    .kind = FaultKind::status,
                                    .status = 500,
                                    .after = 1,
                                    .count = 3,
                                    .method = "POST"}) > 0);
        h_->collect(false);
        // rfind at position 0 is a starts-with test: the run failed on its second page.
        QVERIFY2(h_->statusText().rfind("第2页订单号获取失败", 0) == 0, h_->statusText().c_str());
        // Even the order rated above is still listed, because the run did not finish.
        QCOMPARE(listed(false), before);
        QVERIFY(h_->sim().clearFaults());
    }

    // Runs after every test and saves what the harness gathered when that test failed.
    void cleanup() { h_->saveEvidenceIfFailed(); }

    void cleanupTestCase() { h_.reset(); }
};

QUELBRIN_E2E_MAIN(StaysOpenTest)

#include "staysopen_test.moc"
