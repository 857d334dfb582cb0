// SPDX-License-Identifier: GPL-3.0-or-later
// The program remembers across a restart: the lists come back before any sign-in, and deal times
// already read are not read again.
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "store/orderstore.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <map>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// Every row as order, buyer and deal time, in the list's order.
std::vector<std::string> rowsOf(const OrderRows& rows) {
    // Each row becomes one string, number|buyer|deal time, so whole lists compare with a single
    // QCOMPARE.
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(rows.rowCount()));
    for (int row = 0; row < rows.rowCount(); ++row)
        out.push_back(rows.cellText(row, orderNumberColumn) + "|" + rows.cellText(row, buyerAccountColumn) +
                      "|" + rows.cellText(row, dealTimeColumn));
    return out;
}

} // namespace

class RemembersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRestartShowsTheListsAtOnceAndReadsNoDetailAgain() {
        JourneyHarness h(
            Scenario{.seed = 57, .bothUnrated = 30, .buyerRated = 0, .sellerRated = 2, .noDealTime = 0});
        const QString failure = h.startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        int longestStall = 0;
        // Records the longest event-loop stall while the collection runs; it is reported, not
        // asserted.
        h.clickAndWatch(h.session().mainWindow().bothUnratedButton(), &longestStall);
        qInfo("longest stall during the 30-order run: %d ms", longestStall);
        const std::vector<std::string> collected = rowsOf(h.list(true).rows());
        QCOMPARE(collected.size(), std::size_t{30});

        h.restartSession();
        MainWindow& window = h.session().mainWindow();
        // Before the window has loaded a page, let alone signed in.
        QCOMPARE(rowsOf(h.list(true).rows()), collected);
        // rfind with position 0 is a prefix test: the status must begin with the loaded-last-time
        // text for 30 orders.
        QVERIFY2(h.statusText().rfind("已载入上次的订单：双方未评价30单（", 0) == 0, h.statusText().c_str());
        // Both collect buttons stay disabled until the seller is signed in.
        QVERIFY(!window.bothUnratedButton().isEnabled());
        QVERIFY(!window.buyerRatedButton().isEnabled());
        // The days-left column is refreshed each minute, and every restored row already shows a
        // value.
        QCOMPARE(window.daysLeftTimer().period(), 60000);
        for (int row = 0; row < h.list(true).rows().rowCount(); ++row)
            QVERIFY(!h.list(true).rows().cellText(row, daysLeftColumn).empty());

        const QString again = h.startSignedIn();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QCOMPARE(rowsOf(h.list(true).rows()), collected);
        // Clearing the log means the detail count below covers only this collection.
        QVERIFY(h.sim().clearLog());
        h.collect(true);
        // No detail page is read again: the deal times come from the store.
        QCOMPARE(h.detailRequests(), 0);
        QVERIFY2(h.statusText() == "全部未评价订单获取完毕，共30单", h.statusText().c_str());
        // Compared after sorting, so only the set of rows must match, not their order.
        std::vector<std::string> sortedBefore = collected;
        std::vector<std::string> sortedAfter = rowsOf(h.list(true).rows());
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(sortedAfter.begin(), sortedAfter.end());
        QCOMPARE(sortedAfter, sortedBefore);
        h.saveEvidenceIfFailed();
    }

    void aRunOf45OrdersIsKeptAsItHappens() {
        JourneyHarness h(
            Scenario{.seed = 83, .bothUnrated = 45, .buyerRated = 0, .sellerRated = 1, .noDealTime = 0});
        const QString failure = h.startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        int longestStall = 0;
        h.clickAndWatch(h.session().mainWindow().bothUnratedButton(), &longestStall);
        // A figure for the notes, not a test: the machine is shared.
        qInfo("longest stall during the 45-order run: %d ms", longestStall);
        QCOMPARE(h.list(true).rows().rowCount(), 45);

        // Flushed first, so a second OrderStore opened on the same file sees the rows written
        // during the run.
        h.session().flushStore();
        OrderStore store((Session::dataFolder() + QStringLiteral("/orders.sqlite3")).toStdString(),
                         std::time(nullptr));
        QCOMPARE(store.opening(), StoreOpening::opened);
        const StoredSeller stored = store.load(h.sim().credentials().sellerId);
        QCOMPARE(stored.bothUnrated.orders.size(), std::size_t{45});
        // A nonzero lastCompleteRun means the full run was recorded as complete.
        QVERIFY(stored.bothUnrated.lastCompleteRun != 0);
        std::map<std::string, const StoredOrder*> byNumber;
        // The pointers point into stored, which lives until the end of the test.
        for (const StoredOrder& order : stored.bothUnrated.orders)
            byNumber[order.number] = &order;
        // Every open order the simulator holds must be stored once, with its buyer, deal-time
        // text, parsed deal time and last-listed time.
        for (const OrderState& order : h.sim().openOrders("bothUnrated")) {
            QVERIFY2(byNumber.count(order.number) == 1, order.number.c_str());
            const StoredOrder& kept = *byNumber[order.number];
            QCOMPARE(kept.buyer, order.buyerNick);
            QCOMPARE(kept.dealTimeText, order.dealTime);
            QVERIFY(kept.dealTime.has_value());
            QVERIFY(kept.lastListed.has_value());
        }
    }

    void aSignInKeptByTheMarketplaceOutlivesTheProgram_data() {
        // One row with the keep-signed-in box ticked and one without.
        QTest::addColumn<bool>("keep");
        QTest::newRow("保持登录 ticked") << true;
        QTest::newRow("保持登录 not ticked") << false;
    }

    void aSignInKeptByTheMarketplaceOutlivesTheProgram() {
        QFETCH(bool, keep);
        JourneyHarness h(
            Scenario{.seed = 61, .bothUnrated = 4, .buyerRated = 0, .sellerRated = 1, .noDealTime = 0});
        const QString failure = h.startSignedIn(keep);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Credentials credentials = h.sim().credentials();

        h.restartSession();
        // Cleared so the request checks below see only requests made after the restart.
        QVERIFY(h.sim().clearLog());
        MainWindow& window = h.session().mainWindow();
        window.show();
        // Without the box ticked, the session cookie ended with the program, so the browser lands
        // on the sign-in host again.
        if (!keep) {
            // A session cookie ended with the program: the marketplace asks for the sign-in again.
            QVERIFY2(h.waitForAddressContaining("login.market.test"), h.address().c_str());
            QVERIFY(!window.bothUnratedButton().isEnabled());
            return;
        }
        // The identity is picked up with no sign-in: the account page, read outside the browser,
        // already carried the cookie the profile loaded from disk.
        QVERIFY2(QTest::qWaitFor([&] { return window.bothUnratedButton().isEnabled(); }, 30000),
                 h.address().c_str());
        QCOMPARE(QString::fromStdString(h.caption()), QString::fromStdString(credentials.sellerNick));
        h.collect(true);
        QCOMPARE(h.list(true).rows().rowCount(), 4);
        QVERIFY2(h.statusText() == "全部未评价订单获取完毕，共4单", h.statusText().c_str());
        int details = 0;
        // No request may go to the sign-in host. Each detail request carries the session cookie
        // and gets a 200 answer, and there is one for each of the four orders.
        for (const LoggedRequest& request : h.sim().requestLog()) {
            QVERIFY2(request.host != "login.market.test", request.target.c_str());
            if (request.path != "/trade/detail/trade_item_detail.htm")
                continue;
            ++details;
            QVERIFY2(request.cookie("mk_session").has_value(), request.target.c_str());
            QVERIFY2(request.status == 200, request.target.c_str());
        }
        QCOMPARE(details, 4);
        h.saveEvidenceIfFailed();
    }
};

QUELBRIN_E2E_MAIN(RemembersTest)

#include "remembers_test.moc"
