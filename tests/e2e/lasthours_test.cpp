// SPDX-License-Identifier: GPL-3.0-or-later
// The last-day guard against the simulator: switched on at 12 hours for the shop, with orders whose
// windows close in 3, 11, 13 and 30 hours and the 3-hour one excluded by the seller, exactly the
// 11-hour one is rated 好评 with the chosen words, one notice says so, the record of ratings keeps it
// as the guard's and a click on the notice shows it there; a deal time read two days ago is read
// again before the guard acts on it; with the sign-in expired nothing is rated, one notice says why,
// and the guard does not try again. The guard's minute is
// shortened through the test setting of simulator builds; runs under dbus-run-session with a
// notification recorder.
#include "app/desktopwatch.h"
#include "app/exclusioncontrol.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "journeyharness.h"
#include "notificationrecorder.h"
#include "orders/orderlistview.h"
#include "ratingdriver.h"
#include "shell/mainwindow.h"
#include "shell/ratingrecordwindow.h"
#include "store/orderstore.h"

#include <QDBusMessage>
#include <QDir>
#include <ctime>

#include <QTest>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

const QString words = QStringLiteral("谢谢惠顾，欢迎再来");
constexpr int tick = 1000;

} // namespace

class LastHoursTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;
    test::NotificationRecorder recorder_;
    std::string shop_;

    // A both-unrated order of the shop whose window closes hoursLeft from now; its number.
    std::string addOrder(double hoursLeft) { return h_->sim().addOrderWithHoursLeft(hoursLeft); }
    OrderState simOrder(const std::string& number) { return simOrders(*h_).at(number); }
    // Notices of exactly this title.
    int notices(const QString& title) { return static_cast<int>(recorder_.summaries.count(title)); }
    GuardControl& guard() { return h_->session().guard(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(recorder_.registerOnBus(QStringLiteral("notices")));
        // No order of the scenario's own: only those the test adds, at the hours it chooses.
        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 5, .bothUnrated = 0, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0},
            [this](Simulator& sim) {
                shop_ = sim.credentials().sellerId;
                ProgramSettings settings;
                writeGuardSettings(settings, shop_, GuardSettings{true, 12, words.toStdString()});
                settings.setValue(QLatin1String(GuardSettingsKeys::testTickKey), tick);
                settings.setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
            });
        QVERIFY(!shop_.empty());
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(guard().switchAction().isChecked());
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void ratesExactlyTheOrderUnderTwelveHoursTheSellerLeftToIt() {
        const std::string in3 = addOrder(3);
        const std::string in11 = addOrder(11);
        const std::string in13 = addOrder(13);
        const std::string in30 = addOrder(30);
        QVERIFY(!in3.empty() && !in11.empty() && !in13.empty() && !in30.empty());
        h_->sim().clearLog();

        // Off while the seller collects and keeps the 3-hour order for themselves (不自动评价).
        guard().switchAction().setChecked(false);
        h_->collect(true);
        OrderListView& list = h_->list(true);
        QCOMPARE(list.rows().rowCount(), 4);
        h_->selectRow(list, list.rows().findOrder(in3));
        auto* exclusion = h_->session().mainWindow().findChild<ExclusionControl*>();
        QVERIFY(exclusion != nullptr);
        exclusion->setSelectedExcluded(list, true);
        QVERIFY(h_->session().state().excluded.count(in3) == 1);
        guard().switchAction().setChecked(true);

        QVERIFY(QTest::qWaitFor([&] { return simOrder(in11).rated; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return notices(QStringLiteral("临期自动好评")) > 0; }, 10000));
        // Several of the guard's minutes more: nothing else, nothing twice.
        QTest::qWait(5 * tick);

        const OrderState rated = simOrder(in11);
        QCOMPARE(rated.ratingResult, std::string("good"));
        QCOMPARE(QString::fromStdString(rated.ratingComment), words);
        QCOMPARE(rated.ratedThrough, std::string("form"));
        for (const std::string& order : {in3, in13, in30})
            QVERIFY2(!simOrder(order).rated, order.c_str());
        const std::map<std::string, int> posts = ratingPosts(*h_);
        QCOMPARE(posts.size(), std::size_t{1});
        QCOMPARE(posts.at(in11), 1);
        QCOMPARE(h_->list(true).rows().findOrder(in11), -1);

        QCOMPARE(notices(QStringLiteral("临期自动好评")), 1);
        const int at = static_cast<int>(recorder_.summaries.indexOf(QStringLiteral("临期自动好评")));
        const QString nick = QString::fromStdString(h_->sim().credentials().sellerNick);
        QCOMPARE(recorder_.bodies[at], QStringLiteral("已自动好评1单（店铺“%1”，剩余不足12小时）").arg(nick));
        QCOMPARE(notices(QStringLiteral("临期自动好评未完成")), 0);

        // The record of ratings has it as the guard's, and nothing else.
        h_->session().flushStore();
        OrderStore store(
            QDir::toNativeSeparators(Session::dataFolder() + QStringLiteral("/orders.sqlite3")).toStdString(),
            std::time(nullptr));
        const std::vector<RecordedRating> record = store.ratingRecord();
        QCOMPARE(record.size(), std::size_t{1});
        QCOMPARE(record[0].number, in11);
        QCOMPARE(record[0].seller, shop_);
        QVERIFY(record[0].way == RatingWay::guard);
        QVERIFY(record[0].grade == RatingGrade::good);
        QCOMPARE(QString::fromStdString(record[0].words), words);
        QVERIFY(record[0].result == RecordResult::rated);

        // A click on the notice opens 评价记录, which shows it.
        QTest::qWait(300);
        QDBusMessage click = QDBusMessage::createSignal(test::NotificationRecorder::path(),
                                                        test::NotificationRecorder::service(),
                                                        QStringLiteral("ActionInvoked"));
        click << static_cast<uint>(at + 1) << QStringLiteral("default");
        recorder_.connection().send(click);
        QTRY_VERIFY(h_->session().ratingRecordWindow() != nullptr &&
                    h_->session().ratingRecordWindow()->isVisible());
        const std::vector<RecordedRating>& shown = h_->session().ratingRecordWindow()->shown();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].number, in11);
        h_->session().ratingRecordWindow()->close();
    }

    // The program's deal time says the order is due, but it was read two days ago and the
    // marketplace's now says otherwise: the guard reads it again and leaves the order.
    void aStaleDealTimeIsReadAgainBeforeTheGuardActs() {
        guard().switchAction().setChecked(false);
        const std::string moved = addOrder(3);
        QVERIFY(!moved.empty());
        h_->collect(true);
        const OrderRows& rows = h_->list(true).rows();
        QVERIFY(rows.findOrder(moved) != -1);
        QVERIFY(h_->sim().setHoursLeft(moved, 40));
        const std::string marketplaceTime = simOrder(moved).dealTime;
        QVERIFY(rows.cellText(rows.findOrder(moved), dealTimeColumn) != marketplaceTime);
        h_->session().state().dealTimeReadAt[moved] = std::time(nullptr) - 2 * 86400;
        h_->sim().clearLog();

        guard().switchAction().setChecked(true);
        QVERIFY(QTest::qWaitFor([&] { return h_->detailRequests() > 0; }, 20000));
        QTest::qWait(5 * tick);
        QCOMPARE(h_->detailRequests(), 1);
        QCOMPARE(rows.cellText(rows.findOrder(moved), dealTimeColumn), marketplaceTime);
        QVERIFY(!simOrder(moved).rated);
        QVERIFY(ratingPosts(*h_).empty());
        QCOMPARE(notices(QStringLiteral("临期自动好评")), 1);
    }

    void withTheSignInExpiredNothingIsRatedAndItSaysSoOnce() {
        guard().switchAction().setChecked(false);
        const std::string in5 = addOrder(5);
        QVERIFY(!in5.empty());
        h_->collect(true);
        QVERIFY(h_->list(true).rows().findOrder(in5) != -1);
        QVERIFY(h_->sim().expireSessions());
        h_->sim().clearLog();

        guard().switchAction().setChecked(true);
        QVERIFY(QTest::qWaitFor([&] { return notices(QStringLiteral("临期自动好评未完成")) > 0; }, 30000));
        // Many of the guard's minutes: no second look, no second notice.
        QTest::qWait(8 * tick);
        QVERIFY(!simOrder(in5).rated);
        QVERIFY(ratingPosts(*h_).empty());
        QVERIFY(ratingPageRequests(*h_, in5) <= 1);
        QCOMPARE(notices(QStringLiteral("临期自动好评未完成")), 1);
        const int at = static_cast<int>(recorder_.summaries.indexOf(QStringLiteral("临期自动好评未完成")));
        QCOMPARE(recorder_.bodies[at],
                 QStringLiteral("临期自动好评未完成：登录已失效，请在浏览器中重新登录"));
        QCOMPARE(notices(QStringLiteral("临期自动好评")), 1);
        QVERIFY(guard().timing().waitingForSignIn());
    }

    void cleanupTestCase() {
        h_.reset();
        recorder_.unregister();
    }
};

QUELBRIN_E2E_MAIN(LastHoursTest)

#include "lasthours_test.moc"
