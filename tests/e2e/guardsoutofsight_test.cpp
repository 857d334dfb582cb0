// SPDX-License-Identifier: GPL-3.0-or-later
// The last-day guard of a shop not on screen, against two of the simulator's accounts: with shop 1
// on screen, shop 2's guard rates its due order in a page nobody sees, with shop 2's words, while
// shop 1's page never moves; its notice names shop 2 and a click shows shop 2's lines of 评价记录;
// with shop 2's sign-in expired its guard tells it once and waits. Runs under dbus-run-session
// with a notification recorder.
#include "app/desktopwatch.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "app/shopdesk.h"
#include "browser/browser.h"
#include "journeyharness.h"
#include "notificationrecorder.h"
#include "orders/orderlistview.h"
#include "ratingdriver.h"
#include "shell/mainwindow.h"
#include "shell/ratingrecordwindow.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

constexpr int tick = 1000;
const std::string words = "辛苦了，欢迎再来";

OrderState orderOf(Simulator& sim, const std::string& seller, const std::string& number) {
    for (const OrderState& order : sim.orders(seller))
        if (order.number == number)
            return order;
    return {};
}

} // namespace

class GuardsOutOfSightTest : public QObject {
    Q_OBJECT

private:
    test::NotificationRecorder recorder_;

    int notices(const QString& title) { return static_cast<int>(recorder_.summaries.count(title)); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(recorder_.registerOnBus(QStringLiteral("notices")));
    }

    void theGuardOfAShopNotOnScreenRatesOutOfSightAndTellsALapseOnce() {
        JourneyHarness h(
            Scenario{.seed = 12, .bothUnrated = 0, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0},
            [](Simulator&) {
                ProgramSettings settings;
                settings.setValue(QLatin1String(GuardSettingsKeys::testTickKey), tick);
                settings.setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
            });
        const Credentials one = h.sim().credentials(1);
        const Credentials two = h.sim().credentials(2);
        const QString failure = h.startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        ShopDesk& shops = h.session().shops();
        GuardControl& guard = h.session().guard();

        // Shop 2 signs in and collects an order closing in 5 hours and one in 10, its guard off.
        QVERIFY(shops.addShop());
        QVERIFY(h.signInAs(2, true));
        QTRY_COMPARE_WITH_TIMEOUT(h.caption(), two.sellerNick, 40000);
        const std::string in5 = h.sim().addOrderWithHoursLeft(5, two.sellerId);
        const std::string in10 = h.sim().addOrderWithHoursLeft(10, two.sellerId);
        QVERIFY(!in5.empty() && !in10.empty());
        h.collect(true);
        QCOMPARE(h.list(true).rows().rowCount(), 2);

        // Shop 1 on screen; then shop 2's guard is switched on at 6 hours.
        QVERIFY(shops.showShop(shops.shops().numberAt(1)));
        QTRY_COMPARE_WITH_TIMEOUT(h.caption(), one.sellerNick, 40000);
        QVERIFY(QTest::qWaitFor([&] { return h.statusText() == "卖家内部ID和旺旺号已获取成功。"; }, 40000));
        Browser& shown = h.session().mainWindow().mainBrowser();
        const std::string shownAddress = h.address();
        QSignalSpy shownLoads(&shown, &Browser::pageLoaded);
        h.sim().clearLog();
        guard.chooseFor(two.sellerId, GuardSettings{true, 6, words});

        QVERIFY(QTest::qWaitFor([&] { return orderOf(h.sim(), two.sellerId, in5).rated; }, 40000));
        QVERIFY(QTest::qWaitFor([&] { return notices(QStringLiteral("临期自动好评")) > 0; }, 20000));
        QTest::qWait(4 * tick);
        const OrderState rated = orderOf(h.sim(), two.sellerId, in5);
        QCOMPARE(rated.ratingResult, std::string("good"));
        QCOMPARE(rated.ratingComment, words);
        QVERIFY(!orderOf(h.sim(), two.sellerId, in10).rated);
        QCOMPARE(ratingPosts(h).size(), std::size_t{1});
        // Every request of the turn went as shop 2 (shop 1's page may still ask for its icon), and
        // shop 1's page stayed where it was.
        for (const LoggedRequest& r : h.sim().requestLog())
            QVERIFY2(r.sellerId.empty() || r.sellerId == two.sellerId || r.path == "/favicon.ico",
                     r.target.c_str());
        QCOMPARE(shownLoads.count(), 0);
        QCOMPARE(h.address(), shownAddress);
        QCOMPARE(h.caption(), one.sellerNick);
        QCOMPARE(notices(QStringLiteral("临期自动好评")), 1);
        const int at = static_cast<int>(recorder_.summaries.indexOf(QStringLiteral("临期自动好评")));
        QCOMPARE(recorder_.bodies[at], QStringLiteral("已自动好评1单（店铺“%1”，剩余不足6小时）")
                                           .arg(QString::fromStdString(two.sellerNick)));

        // A click shows shop 2's lines of 评价记录.
        QDBusMessage click = QDBusMessage::createSignal(test::NotificationRecorder::path(),
                                                        test::NotificationRecorder::service(),
                                                        QStringLiteral("ActionInvoked"));
        click << static_cast<uint>(at + 1) << QStringLiteral("default");
        recorder_.connection().send(click);
        QTRY_VERIFY(h.session().ratingRecordWindow() != nullptr &&
                    h.session().ratingRecordWindow()->isVisible());
        RatingRecordWindow& record = *h.session().ratingRecordWindow();
        QCOMPARE(record.shopFilter().currentData().toString(), QString::fromStdString(two.sellerId));
        QCOMPARE(record.shown().size(), std::size_t{1});
        QCOMPARE(record.shown()[0].number, in5);
        record.close();

        // Shop 2's sign-in lapses; at 12 hours its other order is due: told once, then it waits.
        QVERIFY(h.sim().expireSessions(two.sellerId));
        h.sim().clearLog();
        guard.chooseFor(two.sellerId, GuardSettings{true, 12, words});
        QVERIFY(QTest::qWaitFor([&] { return notices(QStringLiteral("临期自动好评未完成")) > 0; }, 30000));
        QTest::qWait(6 * tick);
        QCOMPARE(notices(QStringLiteral("临期自动好评未完成")), 1);
        const int lapse = static_cast<int>(recorder_.summaries.indexOf(QStringLiteral("临期自动好评未完成")));
        QCOMPARE(recorder_.bodies[lapse], QStringLiteral("临期自动好评未完成：店铺“%1”登录已失效，请重新登录")
                                              .arg(QString::fromStdString(two.sellerNick)));
        QVERIFY(!orderOf(h.sim(), two.sellerId, in10).rated);
        QVERIFY(ratingPosts(h).empty());
        QVERIFY(ratingPageRequests(h, in10) <= 1);
        QCOMPARE(shownLoads.count(), 0);
        h.saveEvidenceIfFailed();
    }

    void cleanupTestCase() { recorder_.unregister(); }
};

QUELBRIN_E2E_MAIN(GuardsOutOfSightTest)

#include "guardsoutofsight_test.moc"
