// SPDX-License-Identifier: GPL-3.0-or-later
// Every act on the seller's account checked at the moment it happens, against the simulator while
// its rating pages are slow: an order marked 不自动评价 while the guard's batch waits is not rated,
// and the guard switched off stops its batch; a batch whose page is replaced by another order's
// submits nothing; a hand rating settles the order whose form was on screen and no other; a page
// that is not the order's own form leaves a 待确认 order as it is; a garbled shops group in the
// settings keeps every shop's sign-in. Runs under dbus-run-session with a notification recorder.
#include "app/desktopwatch.h"
#include "app/exclusioncontrol.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "app/runjournal.h"
#include "app/shopdesk.h"
#include "browser/browser.h"
#include "journeyharness.h"
#include "market/addresses.h"
#include "notificationrecorder.h"
#include "orders/orderlistview.h"
#include "ratingdriver.h"
#include "shell/mainwindow.h"
#include "shell/ratingdialog.h"
#include "shops/shopsettings.h"
#include "store/orderstore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <functional>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

constexpr int tick = 1000;
const std::string formScript = "!!document.getElementById('rate-form')";

// The seller's hand while a batch waits in a loop of its own: acts at each tenth of a second.
class Seller {
public:
    explicit Seller(std::function<void()> act) {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, std::move(act));
        timer_.start();
    }

private:
    QTimer timer_;
};

// Saves what the windows showed when a test function failed, however it returned.
struct EvidenceOnFailure {
    JourneyHarness& h;
    ~EvidenceOnFailure() { h.saveEvidenceIfFailed(); }
};

} // namespace

class CheckedActsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;
    test::NotificationRecorder recorder_;

    OrderState simOrder(const std::string& number) { return simOrders(*h_).at(number); }
    GuardControl& guard() { return h_->session().guard(); }
    FlowState& state() { return h_->session().state(); }
    OrderListView& list() { return h_->list(true); }
    bool formShown() { return h_->runScript(QString::fromStdString(formScript)).toBool(); }
    // Collects with the guard off, so that it acts only once the test has set the scene.
    std::vector<std::string> collectOrders(std::initializer_list<double> hoursLeft) {
        guard().switchAction().setChecked(false);
        std::vector<std::string> numbers;
        for (const double hours : hoursLeft)
            numbers.push_back(h_->sim().addOrderWithHoursLeft(hours));
        h_->collect(true);
        h_->sim().clearLog();
        return numbers;
    }
    void markNotToRate(const std::string& order) {
        h_->selectRow(list(), list().rows().findOrder(order));
        auto* exclusion = h_->session().mainWindow().findChild<ExclusionControl*>();
        QVERIFY(exclusion != nullptr);
        exclusion->setSelectedExcluded(list(), true);
    }
    // The newest line of 运行记录 of kind; empty when there is none.
    std::string lastLine(RunKind kind) {
        for (const RunLine& line : h_->session().journal().runLines())
            if (line.kind == kind)
                return line.outcome;
        return {};
    }
    std::vector<RecordedRating> ratingRecord() {
        h_->session().flushStore();
        OrderStore store(h_->dataFolder() + "/orders.sqlite3", std::time(nullptr));
        return store.ratingRecord();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(recorder_.registerOnBus(QStringLiteral("notices")));
        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 8, .bothUnrated = 0, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0},
            [](Simulator&) {
                ProgramSettings settings;
                settings.setValue(QLatin1String(GuardSettingsKeys::testTickKey), tick);
                settings.setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
            });
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanup() {
        if (!h_)
            return;
        h_->saveEvidenceIfFailed();
        h_->sim().clearFaults();
        guard().switchAction().setChecked(false);
    }

    void anOrderKeptBackWhileTheGuardsBatchWaitsIsNotRated() {
        const std::vector<std::string> orders = collectOrders({2, 3, 4});
        // The marketplace is slow on the first rating page.
        QVERIFY(h_->sim().addFault({.route = ratingPath, .kind = FaultKind::delay, .ms = 5000, .count = 1}) >=
                0);
        // The guard's batch waits inside the event loop: the seller acts from a timer of its own.
        bool marked = false;
        const Seller seller([&] {
            if (marked || !state().ratingBatch.running || ratingPageRequests(*h_, orders[0]) == 0)
                return;
            marked = true;
            markNotToRate(orders[2]);
        });
        guard().switchAction().setChecked(true);
        QVERIFY(h_->waitForStatus("已评2单，1单已改为不自动评价，未评", 40000));
        QVERIFY(marked);
        QVERIFY(state().excluded.count(orders[2]) == 1);
        QVERIFY(simOrder(orders[0]).rated && simOrder(orders[1]).rated);
        QVERIFY(!simOrder(orders[2]).rated);
        QCOMPARE(ratingPosts(*h_).count(orders[2]), std::size_t{0});
        QVERIFY(list().rows().findOrder(orders[2]) != -1);
        // 运行记录 keeps the turn in the same words.
        const std::string line = lastLine(RunKind::guard);
        QVERIFY2(line.find("已评2单，1单已改为不自动评价，未评") != std::string::npos, line.c_str());
    }

    void theGuardSwitchedOffStopsItsBatchAfterTheOrderInHand() {
        const std::vector<std::string> orders = collectOrders({2.5, 3.5, 4.5});
        // Slow on the second order's page: the first is rated, then the seller switches the guard off.
        QVERIFY(h_->sim().addFault(
                    {.route = ratingPath, .kind = FaultKind::delay, .ms = 5000, .after = 1, .count = 1}) >=
                0);
        const Seller seller([&] {
            if (guard().switchAction().isChecked() && ratingPageRequests(*h_, orders[1]) > 0)
                guard().switchAction().setChecked(false);
        });
        guard().switchAction().setChecked(true);
        QVERIFY(h_->waitForStatus("已评1单，2单未评：临期自动好评已关闭", 30000));
        QVERIFY(simOrder(orders[0]).rated);
        QVERIFY(!simOrder(orders[1]).rated && !simOrder(orders[2]).rated);
        QCOMPARE(ratingPosts(*h_).size(), std::size_t{1});
        QCOMPARE(ratingPageRequests(*h_, orders[2]), 0);
    }

    // The seller double-clicks X, does not rate it, and rates Y on Y's own page instead.
    void aHandRatingSettlesTheOrderOnScreenAndNoOther() {
        const std::vector<std::string> orders = collectOrders({60, 70});
        const std::string& x = orders[0];
        const std::string& y = orders[1];
        const std::size_t recordBefore = ratingRecord().size();
        h_->doubleClickRow(list(), list().rows().findOrder(x));
        QVERIFY(h_->waitForAddressContaining("tradeID=" + x));
        QVERIFY(QTest::qWaitFor([&] { return formShown(); }, 10000));
        h_->session().mainWindow().mainBrowser().navigate(ratingPageLink(y));
        QVERIFY(h_->waitForAddressContaining("tradeID=" + y));
        QVERIFY(QTest::qWaitFor([&] { return formShown(); }, 10000));
        QTest::qWait(300);
        // 好评 is ticked on the marketplace's form; the seller adds words and sends it.
        h_->runScript(
            QStringLiteral("document.querySelector('#rate-form textarea').value = '手动好评，谢谢';"
                           "document.querySelector('#rate-form button[type=submit]').click(); true;"));
        QVERIFY(h_->waitForStatus(std::string(ratingSuccessTitle)));

        QVERIFY(simOrder(y).rated && !simOrder(x).rated);
        QTRY_COMPARE(list().rows().findOrder(y), -1);
        QVERIFY(list().rows().findOrder(x) != -1);
        const std::vector<RecordedRating> record = ratingRecord();
        QCOMPARE(record.size(), recordBefore + 1);
        QCOMPARE(record.front().number, y);
        QVERIFY(record.front().way == RatingWay::hand);
        // What the form was sent with, instead of 未知.
        QVERIFY(record.front().grade == RatingGrade::good);
        QCOMPARE(QString::fromStdString(record.front().words), QStringLiteral("手动好评，谢谢"));
    }

    void aBatchWhosePageIsReplacedByAnotherOrdersSubmitsNothing() {
        const std::vector<std::string> orders = collectOrders({80, 90});
        const std::string& asked = orders[0];
        const std::string& other = orders[1];
        QVERIFY(h_->sim().addFault({.route = ratingPath, .kind = FaultKind::delay, .ms = 6000, .count = 1}) >=
                0);
        // While the batch waits for its order's page, the seller opens another order's rating page.
        bool opened = false;
        const Seller seller([&] {
            if (opened || ratingPageRequests(*h_, asked) == 0)
                return;
            opened = true;
            h_->session().mainWindow().mainBrowser().navigate(ratingPageLink(other));
        });
        selectOrders(*h_, {asked});
        DialogDriver driver([](RatingDialog&) {});
        QVERIFY(pressRateOrders(*h_));
        QVERIFY(opened);

        QCOMPARE(h_->statusText(), std::string("已评0单，1单未评：评价页面与订单不符，未提交"));
        QVERIFY(ratingPosts(*h_).empty());
        QVERIFY(!simOrder(asked).rated && !simOrder(other).rated);
        QVERIFY(list().rows().findOrder(asked) != -1 && list().rows().findOrder(other) != -1);
        QVERIFY(state().ratingBatch.unconfirmed.empty());
        const std::string line = lastLine(RunKind::batch);
        QVERIFY2(line.find("评价页面与订单不符，未提交") != std::string::npos, line.c_str());
    }

    void aPageThatIsNotTheOrdersFormLeavesItUnconfirmed() {
        const std::vector<std::string> orders = collectOrders({100});
        const std::string& order = orders[0];
        // The answer to the submitted form comes back empty: nobody knows whether it took.
        QVERIFY(h_->sim().addFault(
                    {.route = ratingResultPath, .kind = FaultKind::empty, .count = 1, .method = "POST"}) >=
                0);
        selectOrders(*h_, {order});
        {
            DialogDriver driver([](RatingDialog&) {});
            QVERIFY(pressRateOrders(*h_));
        }
        QCOMPARE(h_->statusText(), std::string("已评0单，1单评价结果未确认"));
        QCOMPARE(state().ratingBatch.unconfirmed.count(order), std::size_t{1});

        // Its page comes back empty: still 待确认.
        QVERIFY(h_->sim().addFault({.route = ratingPath, .kind = FaultKind::empty, .count = 1}) >= 0);
        h_->doubleClickRow(list(), list().rows().findOrder(order));
        QVERIFY(h_->waitForAddressContaining("tradeID=" + order));
        QTest::qWait(1000);
        QCOMPARE(state().ratingBatch.unconfirmed.count(order), std::size_t{1});
        QVERIFY(list().rows().ratingUnconfirmed(list().rows().findOrder(order)));

        // Its own form shows again: the rating did not take.
        h_->doubleClickRow(list(), list().rows().findOrder(order));
        QVERIFY(h_->waitForStatus("订单号" + order + "的评价未生效，可以重新评价"));
        QCOMPARE(state().ratingBatch.unconfirmed.count(order), std::size_t{0});
    }

    // Before, the start fell back to one shop and deleted the other's profile folder.
    void aGarbledShopsGroupKeepsEveryShopsSignIn() {
        // A program of its own over fresh folders; the simulator's ports are one at a time.
        h_.reset();
        JourneyHarness h(
            Scenario{.seed = 9, .bothUnrated = 3, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0});
        const EvidenceOnFailure evidence{h};
        const QString failure = h.startSignedIn(true);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(h.session().shops().addShop());
        QVERIFY(h.signInAs(2, true));
        QTRY_COMPARE_WITH_TIMEOUT(h.caption(), h.sim().credentials(2).sellerNick, 40000);
        QCOMPARE(h.session().shops().shops().shops().size(), std::size_t{2});
        const QString data = QString::fromStdString(h.dataFolder());

        h.restartSession([&] {
            const QString path = QSettings(QStringLiteral("quelbrin"), QStringLiteral("quelbrin")).fileName();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            file.close();
            const qsizetype at = text.indexOf("\norder=");
            QVERIFY(at >= 0);
            const qsizetype end = text.indexOf('\n', at + 1);
            text.replace(at + 1, end - at - 1, "order=@Invalid()\x01\xfe");
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        });
        QCOMPARE(h.statusText(), std::string(shopsDamagedText));
        for (const char* folder : {"/shops/1", "/shops/2"})
            QVERIFY2(QDir(data + QLatin1String(folder)).exists(), folder);
        QCOMPARE(h.session().shops().shops().shops().size(), std::size_t{2});
        // Shop 2 signs in by its kept sign-in once shown.
        h.session().mainWindow().show();
        const int second = h.session().shops().shops().numberAt(2);
        if (h.session().shops().shops().shown() != second)
            QVERIFY(h.session().shops().showShop(second));
        QTRY_COMPARE_WITH_TIMEOUT(h.caption(), h.sim().credentials(2).sellerNick, 40000);
        QTest::qWait(1000);
        for (const char* folder : {"/shops/1", "/shops/2"})
            QVERIFY2(QDir(data + QLatin1String(folder)).exists(), folder);
    }

    void cleanupTestCase() { recorder_.unregister(); }
};

QUELBRIN_E2E_MAIN(CheckedActsTest)

#include "checkedacts_test.moc"
