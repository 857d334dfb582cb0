// SPDX-License-Identifier: GPL-3.0-or-later
// A seller's day in the simulator build: sign in, collect both kinds of order, rate one, fail to
// rate another, copy an order number, open the rating manager, and the two timers' work.
#include "datetime/datetime.h"
#include "journeyharness.h"
#include "market/addresses.h"
#include "market/markettime.h"
#include "orders/daysleft.h"
#include "orders/ordering.h"
#include "orders/orderlistview.h"
#include "shell/avatarpicture.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <map>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

// collect() requires exactly pages 1 and 2 to be posted for each kind, so each count must stay
// above one page and within two; later slots also compare the first list's row count with
// bothUnratedOrders.
constexpr int bothUnratedOrders = 17; // two query pages: 15 and 2
constexpr int buyerRatedOrders = 16;  // two query pages: 15 and 1

// The days-left text must be the one for some moment of the run.
bool daysLeftFits(const std::string& shown, const std::string& dealTime, DateTime from, DateTime to) {
    // Only the two ends of the run are tried, so a day boundary crossed between the click and the
    // check still passes.
    const DateTime deal = parseDateTime(dealTime);
    return shown == formatDaysLeft(deal, from) || shown == formatDaysLeft(deal, to);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A negative result means the order is not in the list; checkCollected turns that into a failure
// that names the order.
int rowOf(const OrderRows& rows, const std::string& order) {
    return rows.findOrder(order);
}

} // namespace

class JourneyTest : public QObject {
    Q_OBJECT

private:
    // Made once in initTestCase and shared by every slot, so the slots run in declaration order
    // and each depends on what the earlier ones left: signed in, lists filled, orders rated.
    std::unique_ptr<JourneyHarness> h_;

    // Compares the visible list with the simulator's open orders of that kind: the same count,
    // each order found with its buyer nick, and deal time and days-left either both filled or both
    // empty.
    void checkCollected(bool bothUnrated, DateTime from, DateTime to) {
        const OrderRows& rows = h_->list(bothUnrated).rows();
        // The same kind string picks the simulator's orders here and the expected status in
        // collect().
        const auto expected = h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated");
        QCOMPARE(rows.rowCount(), static_cast<int>(expected.size()));
        for (const OrderState& order : expected) {
            const int row = rowOf(rows, order.number);
            QVERIFY2(row >= 0, order.number.c_str());
            QCOMPARE(qs(rows.cellText(row, buyerAccountColumn)), qs(order.buyerNick));
            if (order.hasDealTime) {
                QCOMPARE(qs(rows.cellText(row, dealTimeColumn)), qs(order.dealTime));
                QVERIFY2(daysLeftFits(rows.cellText(row, daysLeftColumn), order.dealTime, from, to),
                         rows.cellText(row, daysLeftColumn).c_str());
            } else {
                QCOMPARE(rows.cellText(row, dealTimeColumn), std::string());
                QCOMPARE(rows.cellText(row, daysLeftColumn), std::string());
            }
        }
        // Adjacent rows must not go down under compareDealTimeTexts; equal deal times are allowed,
        // and a list of zero or one row passes.
        const auto deals = column(rows, dealTimeColumn);
        for (std::size_t i = 1; i < deals.size(); ++i)
            QVERIFY2(compareDealTimeTexts(deals[i - 1], deals[i]) <= 0, "rows are not in deal-time order");
    }

    // Clicks the collect button of one kind and checks the list, the pages posted and the timers.
    void collect(bool bothUnrated, int* longestStall) {
        MainWindow& window = h_->session().mainWindow();
        // from and to bracket the click so the days-left texts can be checked against either
        // moment.
        const DateTime from = marketNow();
        h_->clickAndWatch(bothUnrated ? window.bothUnratedButton() : window.buyerRatedButton(), longestStall);
        const DateTime to = marketNow();
        // The status is read without waiting, so collecting must have finished by the time the
        // click returns.
        QCOMPARE(h_->statusText(),
                 completeStatus(h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated")));
        checkCollected(bothUnrated, from, to);
        QCOMPARE(postedPages(bothUnrated ? "I_HAS_NOT_COMMENT" : "OTHER_HAS_COMMENT"),
                 (std::vector<int>{1, 2}));
        // Periods in milliseconds: one minute for the days-left refresh and ten minutes for
        // keep-alive; collecting must leave both unchanged.
        QCOMPARE(window.daysLeftTimer().period(), 60000);
        QCOMPARE(window.keepAliveTimer().period(), 600000);
    }

    // Walks the simulator's request log in order and gathers the page number of each sold-items
    // POST with this comment status. One rejected request empties the result, so the comparison
    // with {1, 2} fails.
    std::vector<int> postedPages(const std::string& commentStatus) {
        std::vector<int> pages;
        for (const LoggedRequest& request : h_->sim().requestLog()) {
            if (request.method != "POST" || request.path != "/trade/itemlist/list_sold_items.htm" ||
                request.body.find("commentStatus=" + commentStatus) == std::string::npos)
                continue;
            const auto at = request.body.find("&pageNum=");
            // The number starts right after the 9-character "&pageNum="; for "...&pageNum=2&x"
            // stoi reads 2 and stops at the '&'.
            pages.push_back(std::stoi(request.body.substr(at + 9)));
            if (request.rejected)
                return {};
        }
        return pages;
    }

private Q_SLOTS:
    void initTestCase() {
        // Seed 11 fixes the generated orders; later slots need the scenario to hold both an order
        // inside its rating window and one past it.
        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 11, .bothUnrated = bothUnratedOrders, .buyerRated = buyerRatedOrders});
        QVERIFY2(h_->sim().running(), h_->sim().startError().c_str());
        h_->session().mainWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&h_->session().mainWindow()));
    }

    // Before sign-in the caption is the program name and all three buttons stay disabled.
    void startsOnTheSignInPage() {
        QVERIFY2(h_->waitForAddressContaining("login.market.test"), h_->address().c_str());
        MainWindow& window = h_->session().mainWindow();
        QCOMPARE(h_->caption(), std::string("Quelbrin"));
        QVERIFY(!window.bothUnratedButton().isEnabled());
        QVERIFY(!window.buyerRatedButton().isEnabled());
        QVERIFY(!window.ratingManagerButton().isEnabled());
    }

    void signingInPicksUpTheIdentity() {
        // signIn only submits the form; the identity arrives later, so the caption gets up to 30
        // seconds to become the seller nick.
        QVERIFY(h_->signIn());
        const Credentials seller = h_->sim().credentials();
        QVERIFY2(QTest::qWaitFor([&] { return h_->caption() == seller.sellerNick; }, 30000),
                 h_->caption().c_str());
        QVERIFY(h_->waitForStatus("卖家内部ID和旺旺号已获取成功。"));
        MainWindow& window = h_->session().mainWindow();
        QVERIFY(window.bothUnratedButton().isEnabled());
        QVERIFY(window.buyerRatedButton().isEnabled());
        QVERIFY(window.ratingManagerButton().isEnabled());
        QVERIFY(window.avatarPicture().hasPicture());
        QCOMPARE(h_->session().state().sellerId, seller.sellerId);
        QCOMPARE(window.keepAliveTimer().period(), 600000);
    }

    void collectsTheOrdersNeitherSideRated() {
        int longestStall = 0;
        collect(true, &longestStall);
        // The longest gap between 50 ms heartbeats during the click; under 3 seconds means the
        // event loop kept running while pages were fetched.
        QVERIFY2(longestStall < 3000, qPrintable(QString::number(longestStall)));
    }

    void collectsTheOrdersTheBuyerRated() {
        int longestStall = 0;
        collect(false, &longestStall);
        // The first list is untouched by the second run.
        QCOMPARE(h_->list(true).rows().rowCount(), bothUnratedOrders);
    }

    void rightPressCopiesTheSelectedOrder() {
        OrderListView& list = h_->list(true);
        // Row 1 is selected but row 3 is right-pressed: the copied number must be the selected
        // row's, not the pressed one's.
        h_->selectRow(list, 1);
        const std::string order = list.rows().cellText(1, orderNumberColumn);
        QString title, text;
        h_->rightPressRow(list, 3, &title, &text);
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), order);
        QCOMPARE(h_->statusText(), order + " 复制成功");
        QCOMPARE(title.toStdString(), std::string("复制成功"));
        QCOMPARE(text.toStdString(), order + " 复制成功");
    }

    void ratingAnOrderRemovesThatOrderOnly() {
        OrderListView& list = h_->list(true);
        OrderRows& rows = list.rows();
        // An order still inside its rating window.
        int row = -1;
        // Searches from the bottom for a non-empty days-left text that does not start with '-', so
        // the order can still be rated.
        for (int r = rows.rowCount() - 1; r >= 0 && row < 0; --r) {
            const std::string left = rows.cellText(r, daysLeftColumn);
            if (!left.empty() && left[0] != '-')
                row = r;
        }
        QVERIFY(row >= 0);
        const std::string order = rows.cellText(row, orderNumberColumn);
        const auto before = column(rows, orderNumberColumn);
        h_->doubleClickRow(list, row);
        QVERIFY2(h_->waitForAddressContaining("remark_buyer.jhtml?tradeID=" + order), h_->address().c_str());
        QVERIFY(h_->address().rfind("https://", 0) == 0);
        // The address can change before the form is parsed, so the form's presence is polled
        // before submitting.
        QVERIFY(QTest::qWaitFor(
            [&] { return h_->runScript(QStringLiteral("!!document.getElementById('rate-form')")).toBool(); },
            10000));
        h_->runScript(QStringLiteral("document.getElementById('rate-form').submit(); true;"));
        QVERIFY2(h_->waitForStatus(std::string(ratingSuccessTitle)), h_->statusText().c_str());
        QCOMPARE(rows.findOrder(order), -1);
        // Only the rated order disappears and the rest keep their order; the find cannot miss
        // because the number was read from this list.
        auto expected = before;
        expected.erase(std::find(expected.begin(), expected.end(), order));
        QCOMPARE(column(rows, orderNumberColumn), expected);
        // The simulator's own state confirms that the rating was recorded, not just that the row
        // left the list.
        const auto states = h_->sim().orders();
        QVERIFY(std::any_of(states.begin(), states.end(),
                            [&](const OrderState& s) { return s.number == order && s.rated; }));
    }

    void aFailedRatingRemovesNothing() {
        OrderListView& list = h_->list(true);
        OrderRows& rows = list.rows();
        // The simulator refuses an order whose rating window has passed.
        int row = -1;
        // The first row whose days-left starts with '-' is past its window.
        for (int r = 0; r < rows.rowCount() && row < 0; ++r)
            if (rows.cellText(r, daysLeftColumn).rfind('-', 0) == 0)
                row = r;
        QVERIFY2(row >= 0, "the scenario has an order past its rating window");
        const auto before = column(rows, orderNumberColumn);
        const std::string order = rows.cellText(row, orderNumberColumn);
        h_->doubleClickRow(list, row);
        QVERIFY(h_->waitForAddressContaining("remark_buyer.jhtml?tradeID=" + order));
        QVERIFY(QTest::qWaitFor(
            [&] { return h_->runScript(QStringLiteral("!!document.getElementById('rate-form')")).toBool(); },
            10000));
        // Saved before submitting so any new status counts as the response, which then must not be
        // the success title.
        const std::string statusBefore = h_->statusText();
        h_->runScript(QStringLiteral("document.getElementById('rate-form').submit(); true;"));
        QVERIFY(h_->waitForAddressContaining("remarkBuyer.htm"));
        QVERIFY(QTest::qWaitFor([&] { return h_->statusText() != statusBefore; }, 10000));
        QVERIFY(h_->statusText() != std::string(ratingSuccessTitle));
        QCOMPARE(column(rows, orderNumberColumn), before);
        // -1 means no row is left waiting for a rating result after the failure.
        QCOMPARE(h_->session().state().ratingSourceRow, -1);
    }

    void ratingManagerOpensItsPage() {
        QTest::mouseClick(&h_->session().mainWindow().ratingManagerButton(), Qt::LeftButton);
        QVERIFY(h_->waitForAddressContaining("rate.market.test/myRate.htm"));
    }

    void keepAliveReturnsToTheSoldOrdersPage() {
        MainWindow& window = h_->session().mainWindow();
        // Emitting tick runs the keep-alive work at once instead of after ten minutes.
        Q_EMIT window.keepAliveTimer().tick();
        QVERIFY(h_->waitForAddressContaining("/trade/itemlist/list_sold_items.htm"));
        QVERIFY(h_->address().rfind("https://trade.market.test/", 0) == 0);
        QCOMPARE(window.keepAliveTimer().period(), 600000);
        // Still signed in: the page did not fall back to the sign-in host.
        QTest::qWait(500);
        QVERIFY(h_->address().find("login.market.test") == std::string::npos);
    }

    void daysLeftRefreshRewritesOnlyThatColumn() {
        MainWindow& window = h_->session().mainWindow();
        OrderRows& rows = h_->list(false).rows();
        const auto orders = column(rows, orderNumberColumn);
        const auto deals = column(rows, dealTimeColumn);
        for (int row = 0; row < rows.rowCount(); ++row)
            rows.setCellText(row, daysLeftColumn, "stale");
        const DateTime from = marketNow();
        Q_EMIT window.daysLeftTimer().tick();
        const DateTime to = marketNow();
        QCOMPARE(column(rows, orderNumberColumn), orders);
        QCOMPARE(column(rows, dealTimeColumn), deals);
        for (int row = 0; row < rows.rowCount(); ++row) {
            const std::string shown = rows.cellText(row, daysLeftColumn);
            // Rows without a deal time must be rewritten to empty, not left stale.
            if (deals[row].empty())
                QCOMPARE(shown, std::string());
            else
                QVERIFY2(daysLeftFits(shown, deals[row], from, to), shown.c_str());
        }
        QCOMPARE(window.daysLeftTimer().period(), 60000);
    }

    // Runs after every slot; it saves evidence only when that slot failed.
    void cleanup() { h_->saveEvidenceIfFailed(); }

    void cleanupTestCase() { h_.reset(); }
};

QUELBRIN_E2E_MAIN(JourneyTest)

#include "journey_test.moc"
