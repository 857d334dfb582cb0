// SPDX-License-Identifier: GPL-3.0-or-later
// Two of the simulator's accounts kept apart: a session the marketplace renews on an answer to a
// read made outside the browser reaches that shop's jar and profile alone, and the seller switching
// back and forth while a shop's account page is slow loses neither shop, its sign-in nor its folder.
#include "app/programsettings.h"
#include "app/shopdesk.h"
#include "fetch/cookiejar.h"
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shops/shopsettings.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

const std::string sessionName = "mk_session";

struct EvidenceOnFailure {
    JourneyHarness& h;
    ~EvidenceOnFailure() { h.saveEvidenceIfFailed(); }
};

bool jarHolds(CookieJar& jar, const std::string& value) {
    const std::vector<std::string> lines = jar.cookieLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("\t" + sessionName + "\t" + value) != std::string::npos;
    });
}

// Every request since the log was cleared went as that seller or carried no session at all.
bool onlyAs(JourneyHarness& h, const std::string& sellerId) {
    const std::vector<LoggedRequest> log = h.sim().requestLog();
    return std::all_of(log.begin(), log.end(), [&](const LoggedRequest& r) {
        return r.sellerId == sellerId || !r.cookie(sessionName);
    });
}

// Account 1 in shop 1, then account 2 in shop 2, which is left on screen.
bool twoShopsSignedIn(JourneyHarness& h) {
    return h.startSignedIn(true).isEmpty() && h.session().shops().addShop() && h.signInAs(2, true) &&
           h.waitForIdentity(h.sim().credentials(2).sellerNick);
}

} // namespace

class ShopsApartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRenewedSessionReachesItsOwnShopAlone() {
        JourneyHarness h(
            Scenario{.seed = 41, .bothUnrated = 4, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0});
        const Credentials one = h.sim().credentials(1);
        const Credentials two = h.sim().credentials(2);
        const EvidenceOnFailure evidence{h};
        QVERIFY(twoShopsSignedIn(h));
        ShopDesk& shops = h.session().shops();
        const int first = shops.shops().numberAt(1);
        const int second = shops.shops().numberAt(2);

        // Shop 2's first deal-time read, outside the browser, comes back with a renewed session.
        h.sim().clearLog();
        h.sim().addFault(
            {.route = "/trade/detail/trade_item_detail.htm", .kind = FaultKind::renewSession, .count = 1});
        h.collect(true);
        std::vector<LoggedRequest> log = h.sim().requestLog();
        const auto renewed = std::find_if(log.begin(), log.end(),
                                          [](const LoggedRequest& r) { return r.fault == "renewSession"; });
        QVERIFY(renewed != log.end());
        QCOMPARE(renewed->sellerId, two.sellerId);
        const std::string oldToken = renewed->cookie(sessionName).value_or("");
        QVERIFY(!oldToken.empty());
        // Every read after it carried the renewed session: the old one no longer works.
        QCOMPARE(h.list(true).rows().rowCount(), 4);
        QVERIFY(onlyAs(h, two.sellerId));
        std::string newToken;
        for (auto r = renewed + 1; r != log.end(); ++r)
            if (r->sellerId == two.sellerId)
                newToken = r->cookie(sessionName).value_or("");
        QVERIFY(!newToken.empty() && newToken != oldToken);
        QTRY_VERIFY_WITH_TIMEOUT(jarHolds(*shops.jarFor(second), newToken), 10000);
        QVERIFY(!jarHolds(*shops.jarFor(first), newToken));

        // Shop 1 keeps its own session, in its page and its reads alike.
        h.sim().clearLog();
        QVERIFY(shops.showShop(first));
        QVERIFY(h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000));
        QCOMPARE(h.caption(), one.sellerNick);
        h.collect(true);
        QCOMPARE(h.list(true).rows().rowCount(), 4);
        QVERIFY(onlyAs(h, one.sellerId));

        // Shop 2's page, back on screen, goes on with the renewed session.
        h.sim().clearLog();
        QVERIFY(shops.showShop(second));
        QVERIFY(h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000));
        QCOMPARE(h.caption(), two.sellerNick);
        h.collect(true);
        QCOMPARE(h.list(true).rows().rowCount(), 4);
        log = h.sim().requestLog();
        QVERIFY(onlyAs(h, two.sellerId));
        QVERIFY(std::none_of(log.begin(), log.end(), [&](const LoggedRequest& r) {
            return r.cookie(sessionName).value_or("") == oldToken;
        }));
        QVERIFY(std::any_of(log.begin(), log.end(), [&](const LoggedRequest& r) {
            return r.method == "POST" && r.sellerId == two.sellerId;
        }));
    }

    void switchingBackAndForthWhileAnAccountPageIsSlowKeepsEveryShop() {
        JourneyHarness h(
            Scenario{.seed = 42, .bothUnrated = 2, .buyerRated = 0, .sellerRated = 0, .noDealTime = 0});
        const Credentials one = h.sim().credentials(1);
        const Credentials two = h.sim().credentials(2);
        const EvidenceOnFailure evidence{h};
        QVERIFY(twoShopsSignedIn(h));
        ShopDesk& shops = h.session().shops();
        const int first = shops.shops().numberAt(1);
        const int second = shops.shops().numberAt(2);
        QVERIFY(shops.showShop(first));
        QVERIFY(h.waitForIdentity(one.sellerNick));
        QVERIFY(h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000));

        // The seller switches back and forth faster than the pages load; the last shop comes up.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(shops.showShop(second));
            QTest::qWait(150);
            QVERIFY(shops.showShop(first));
            QTest::qWait(150);
        }
        QVERIFY(h.waitForIdentity(one.sellerNick));
        QVERIFY(h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000));

        // Shop 2's account page, read outside the browser, takes 6 s; the seller keeps switching
        // while it is read.
        h.sim().clearLog();
        h.sim().addFault(
            {.route = "/my_taobao.htm", .kind = FaultKind::delay, .ms = 6000, .after = 1, .count = 1});
        QVERIFY(shops.showShop(second));
        bool reading = false;
        int refused = 0;
        QStringList said;
        QTimer seller;
        seller.setInterval(400);
        connect(&seller, &QTimer::timeout, this, [&] {
            if (!reading) {
                const std::vector<LoggedRequest> log = h.sim().requestLog();
                reading = std::any_of(log.begin(), log.end(),
                                      [](const LoggedRequest& r) { return r.fault == "delay"; });
                return;
            }
            if (shops.showShop(first)) {
                said << QStringLiteral("accepted");
                seller.stop();
                return;
            }
            ++refused;
            said << QString::fromStdString(h.statusText());
            if (refused == 5)
                seller.stop();
        });
        seller.start();
        QVERIFY(QTest::qWaitFor([&] { return !seller.isActive(); }, 40000));
        QCOMPARE(refused, 5);
        for (const QString& text : said)
            QCOMPARE(text, QStringLiteral("正在读取店铺身份，请稍候再切换店铺"));
        // The read lands in the shop it started for.
        QVERIFY(h.waitForIdentity(two.sellerNick));

        // Both shops are there, each with its own seller and its folder on disk, and nothing is
        // waiting to be removed.
        QVERIFY(h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000));
        QTest::qWait(1500);
        QCOMPARE(shops.shops().shops().size(), std::size_t{2});
        QVERIFY(shops.shops().find(first) && shops.shops().find(second));
        QCOMPARE(shops.shops().find(first)->sellerId, one.sellerId);
        QCOMPARE(shops.shops().find(second)->sellerId, two.sellerId);
        for (const int number : {first, second}) {
            const std::string folder = h.dataFolder() + "/" + shops.shops().find(number)->profileFolder;
            QVERIFY2(QDir(QString::fromStdString(folder)).exists(), folder.c_str());
        }
        QVERIFY(foldersToRemove(ProgramSettings()).isEmpty());

        // Each shop still signs in by its own kept sign-in.
        const int shown = shops.shops().shown();
        const int other = shown == first ? second : first;
        const Credentials& otherShop = other == first ? one : two;
        h.sim().clearLog();
        QVERIFY(shops.showShop(other));
        QVERIFY(h.waitForIdentity(otherShop.sellerNick));
        QVERIFY(h.waitForStatus("卖家内部ID和旺旺号已获取成功。", 40000));
        QVERIFY(onlyAs(h, otherShop.sellerId));
    }
};

QUELBRIN_E2E_MAIN(ShopsApartTest)
#include "shopsapart_test.moc"
