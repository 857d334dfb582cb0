// SPDX-License-Identifier: GPL-3.0-or-later
// The program left alone with collecting by itself switched on: a scheduled run fills the lists with
// no click, a lapsed sign-in stops the schedule with one notice, and a last-day notice is given once
// for good. The period is shortened through
// the test setting of simulator builds; runs under dbus-run-session with a notification recorder.
#include "app/desktopwatch.h"
#include "app/programsettings.h"
#include "app/runschedule.h"
#include "journeyharness.h"
#include "notificationrecorder.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <ctime>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

const std::string queryPath = "/trade/itemlist/list_sold_items.htm";
constexpr int period = 4000;

std::vector<std::string> sorted(std::vector<std::string> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

class WatchesByItselfTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;
    test::NotificationRecorder recorder_;

    std::vector<std::string> open(const char* kind) {
        std::vector<std::string> numbers;
        for (const OrderState& order : h_->sim().openOrders(kind))
            numbers.push_back(order.number);
        return sorted(numbers);
    }

    int queryPosts() {
        int posts = 0;
        for (const LoggedRequest& request : h_->sim().requestLog())
            posts += request.method == "POST" && request.path == queryPath ? 1 : 0;
        return posts;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        // The notification service on a connection of its own, as another program's would be.
        QVERIFY(recorder_.registerOnBus(QStringLiteral("notices")));

        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 2, .bothUnrated = 9, .buyerRated = 6}, std::string{}, [] {
                ProgramSettings settings;
                settings.setValue(QLatin1String(DesktopWatchSettings::autoCollectKey), true);
                settings.setValue(QLatin1String(DesktopWatchSettings::testPeriodKey), period);
                settings.setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
            });
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void aScheduledRunFillsBothListsWithNoClick() {
        QVERIFY(h_->session().schedule().plan().enabled());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return sorted(column(h_->list(true).rows(), orderNumberColumn)) == open("bothUnrated") &&
                       sorted(column(h_->list(false).rows(), orderNumberColumn)) == open("buyerRated");
            },
            90000));
        QVERIFY(h_->waitForStatus(completeStatus(h_->sim().openOrders("buyerRated"))));
        // Every deal time there is was read.
        for (const bool both : {true, false}) {
            const OrderRows& rows = h_->list(both).rows();
            for (int row = 0; row < rows.rowCount(); ++row)
                QVERIFY(!rows.dealTimeUnread(row));
        }
        QCOMPARE(recorder_.summaries.filter(QStringLiteral("自动获取")).size(), 0);
    }

    void aLapsedSignInStopsTheScheduleWithOneNotice() {
        QVERIFY(h_->sim().expireSessions());
        QVERIFY(QTest::qWaitFor(
            [&] { return recorder_.summaries.contains(QStringLiteral("自动获取未完成")); }, 30000));
        const int posts = queryPosts();
        // Three more periods pass: no run, no second notice.
        QTest::qWait(3 * period + 1000);
        QCOMPARE(queryPosts(), posts);
        QCOMPARE(recorder_.summaries.filter(QStringLiteral("自动获取未完成")).size(), 1);
        const int notice = static_cast<int>(recorder_.summaries.indexOf(QStringLiteral("自动获取未完成")));
        QCOMPARE(recorder_.bodies[notice],
                 QStringLiteral("自动获取未完成：登录已失效，请在浏览器中重新登录"));
        QVERIFY(h_->session().schedule().plan().waitingForSignIn());
    }

    // A notice given after a scheduled run is kept: a restart (with the lists back from the store)
    // and the minute's refresh that follows do not give it again.
    void aLastDayNoticeOfAScheduledRunIsNotGivenAgainAfterARestart() {
        const QString title = QStringLiteral("订单评价期限不足1天");
        const auto reset = h_->sim().resetEpoch();
        QVERIFY(reset.has_value());
        const auto now = static_cast<long long>(std::time(nullptr));
        int inLastDay = 0;
        for (const char* kind : {"bothUnrated", "buyerRated"})
            for (const OrderState& order : h_->sim().openOrders(kind)) {
                const double left =
                    15.0 - static_cast<double>(now - (*reset - order.offsetSeconds)) / 86400.0;
                inLastDay += order.hasDealTime && left > 0.01 && left < 0.99 ? 1 : 0;
            }
        QVERIFY2(inLastDay > 0, "the scenario has an order in its last day");
        // The first scheduled run found it.
        QVERIFY(QTest::qWaitFor([&] { return recorder_.summaries.contains(title); }, 30000));
        QCOMPARE(recorder_.summaries.filter(title).size(), 1);

        h_->restartSession();
        QVERIFY(h_->list(true).rows().rowCount() + h_->list(false).rows().rowCount() > 0);
        // The minute's refresh at once rather than a minute from now.
        Q_EMIT h_->session().mainWindow().daysLeftTimer().tick();
        QTest::qWait(1000);
        QCOMPARE(recorder_.summaries.filter(title).size(), 1);
    }

    void cleanupTestCase() {
        h_.reset();
        recorder_.unregister();
    }
};

QUELBRIN_E2E_MAIN(WatchesByItselfTest)

#include "watchesbyitself_test.moc"
