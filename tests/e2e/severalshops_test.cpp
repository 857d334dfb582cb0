// SPDX-License-Identifier: GPL-3.0-or-later
// Several shops in one program, against three of the simulator's accounts: each shop signs in in a
// browser profile of its own, keeps its own lists, and a switch shows them at once; a restart keeps
// every shop signed in; removing one takes its profile and rows and nothing of the others'.
#include "app/desktopwatch.h"
#include "app/shopdesk.h"
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/trayicon.h"
#include "shops/shopsettings.h"
#include "store/orderstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <set>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

std::set<std::string> numbersOf(const OrderRows& rows) {
    const std::vector<std::string> all = column(rows, orderNumberColumn);
    return {all.begin(), all.end()};
}

std::set<std::string> openNumbers(Simulator& sim, const std::string& sellerId, const char* kind) {
    std::set<std::string> numbers;
    for (const OrderState& order : sim.orders(sellerId))
        if (order.kind == kind && !order.rated)
            numbers.insert(order.number);
    return numbers;
}

// Saves what the windows showed when the test function failed, however it returned.
struct EvidenceOnFailure {
    JourneyHarness& h;
    ~EvidenceOnFailure() { h.saveEvidenceIfFailed(); }
};

// The shown shop's page picked up its identity anew (outside the browser, with the cookies in the
// jar), and every request since the log was cleared went as that seller, never as another.
bool pageConfirms(JourneyHarness& h, const Credentials& shop) {
    if (!h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000) || h.caption() != shop.sellerNick)
        return false;
    const std::vector<LoggedRequest> log = h.sim().requestLog();
    return std::all_of(log.begin(), log.end(), [&](const LoggedRequest& r) {
        return r.sellerId.empty() || r.sellerId == shop.sellerId;
    });
}

bool addAndSignIn(JourneyHarness& h, int account) {
    if (!h.session().shops().addShop())
        return false;
    return h.signInAs(account, true) && h.waitForIdentity(h.sim().credentials(account).sellerNick);
}

} // namespace

class ShopsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threeShopsKeepTheirOwnSignInsAndLists() {
        JourneyHarness h(
            Scenario{.seed = 31, .bothUnrated = 8, .buyerRated = 0, .sellerRated = 1, .noDealTime = 0});
        const Credentials one = h.sim().credentials(1);
        const Credentials two = h.sim().credentials(2);
        const Credentials three = h.sim().credentials(3);
        const EvidenceOnFailure evidence{h};
        const QString failure = h.startSignedIn(true);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        ShopDesk& shops = h.session().shops();
        h.collect(true);
        const std::set<std::string> listOne = numbersOf(h.list(true).rows());
        QCOMPARE(listOne, openNumbers(h.sim(), one.sellerId, "bothUnrated"));

        // Signing in as a shop already held makes no second one; its fresh profile goes.
        QVERIFY(addAndSignIn(h, 1));
        QTRY_COMPARE_WITH_TIMEOUT(shops.shops().shops().size(), std::size_t{1}, 10000);
        QCOMPARE(shops.shops().shown(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(QString::fromStdString(h.dataFolder() + "/shops/2")).exists(), 10000);
        QVERIFY(h.waitForIdentity(one.sellerNick));

        h.session().mainWindow().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.session().mainWindow()));
        QVERIFY(addAndSignIn(h, 2));
        h.collect(true);
        const std::set<std::string> listTwo = numbersOf(h.list(true).rows());
        QCOMPARE(listTwo, openNumbers(h.sim(), two.sellerId, "bothUnrated"));
        QVERIFY(addAndSignIn(h, 3));
        h.collect(true);
        const std::set<std::string> listThree = numbersOf(h.list(true).rows());
        QCOMPARE(listThree, openNumbers(h.sim(), three.sellerId, "bothUnrated"));
        QCOMPARE(shops.shops().shops().size(), std::size_t{3});

        // A switch shows the stored lists before any page is read; the page then confirms the
        // shop's own identity, read outside the browser with that shop's cookies alone.
        for (const auto& [position, credentials, expected] :
             {std::tuple{1, one, listOne}, std::tuple{2, two, listTwo}, std::tuple{3, three, listThree}}) {
            QVERIFY(h.sim().clearLog());
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(&h.session().mainWindow(), static_cast<Qt::Key>(Qt::Key_0 + position),
                            Qt::ControlModifier);
            const qint64 shownAfter = clock.elapsed();
            QVERIFY2(numbersOf(h.list(true).rows()) == expected,
                     (std::to_string(position) + " shown " + std::to_string(shops.shops().shown()) + ": " +
                      h.statusText())
                         .c_str());
            qInfo("switch to shop %d: lists shown after %lld ms", position, shownAfter);
            QVERIFY(pageConfirms(h, credentials));
            qInfo("switch to shop %d: signed-in page and identity after %lld ms", position, clock.elapsed());
            QCOMPARE(numbersOf(h.list(true).rows()), expected);
        }

        // Shop 2 shown at the end; a restart comes back to it, signed in by its kept sign-in.
        QTest::keyClick(&h.session().mainWindow(), Qt::Key_2, Qt::ControlModifier);
        QVERIFY(h.waitForIdentity(two.sellerNick));
        // The tray names the shop on screen and counts each of the others from the store.
        const QString tip = h.session().desktopWatch().tray().toolTip();
        QVERIFY2(tip.contains(QString::fromStdString("店铺“" + two.sellerNick + "”\n")), qPrintable(tip));
        for (const Credentials& other : {one, three})
            QVERIFY2(tip.contains(QString::fromStdString("\n店铺“" + other.sellerNick + "”：待评")),
                     qPrintable(tip));
        h.restartSession();
        h.session().mainWindow().show();
        QCOMPARE(numbersOf(h.list(true).rows()), listTwo);
        QVERIFY(h.waitForIdentity(two.sellerNick));
        QVERIFY(h.session().shops().showShop(3));
        QVERIFY(h.waitForIdentity(three.sellerNick));
        QVERIFY(h.session().shops().showShop(1));
        QVERIFY(h.waitForIdentity(one.sellerNick));

        // Removing shop 3 takes its profile folder and its rows; the others keep theirs.
        const int third = h.session().shops().shops().numberAt(3);
        const std::string thirdFolder = h.session().shops().shops().find(third)->profileFolder;
        QVERIFY(h.session().shops().removeShop(third, false));
        h.session().flushStore();
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(QString::fromStdString(h.dataFolder() + "/" + thirdFolder)).exists(),
                                 10000);
        OrderStore store(h.dataFolder() + "/orders.sqlite3", std::time(nullptr));
        QVERIFY(store.load(three.sellerId).bothUnrated.orders.empty());
        QCOMPARE(store.load(one.sellerId).bothUnrated.orders.size(), listOne.size());
        QCOMPARE(store.load(two.sellerId).bothUnrated.orders.size(), listTwo.size());
        QCOMPARE(numbersOf(h.list(true).rows()), listOne);
    }

    void aSingleShopInstallBecomesShopOneWithItsSignInAndLists() {
        JourneyHarness h(
            Scenario{.seed = 32, .bothUnrated = 6, .buyerRated = 0, .sellerRated = 1, .noDealTime = 0});
        const QString failure = h.startSignedIn(true);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        h.collect(true);
        const std::set<std::string> collected = numbersOf(h.list(true).rows());
        QVERIFY(!collected.empty());
        // As the last release left its data folder: one profile in "browser", no shops in the settings.
        h.restartSession([&] {
            const QString data = QString::fromStdString(h.dataFolder());
            QVERIFY(
                QDir().rename(data + QStringLiteral("/shops/1/browser"), data + QStringLiteral("/browser")));
            QVERIFY(QDir(data + QStringLiteral("/shops")).removeRecursively());
            QSettings(QStringLiteral("quelbrin"), QStringLiteral("quelbrin")).remove(QStringLiteral("shops"));
        });
        const ShopList& list = h.session().shops().shops();
        QCOMPARE(list.shops().size(), std::size_t{1});
        QCOMPARE(list.shops().front().profileFolder, std::string(singleShopProfileFolder));
        QCOMPARE(numbersOf(h.list(true).rows()), collected);
        h.session().mainWindow().show();
        QVERIFY(h.waitForIdentity(h.sim().credentials().sellerNick));
        QCOMPARE(h.session().shops().shownSeller(), h.sim().credentials().sellerId);
    }
};

QUELBRIN_E2E_MAIN(ShopsTest)
#include "severalshops_test.moc"
