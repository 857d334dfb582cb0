// SPDX-License-Identifier: GPL-3.0-or-later
// The same journey on a slow marketplace: every page takes 1.5 s, and one order's detail page
// never answers. No order may be lost, no deal time may land on another order's row, and the
// window keeps dispatching events throughout the run that waits on a worker.
#include "journeyharness.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <set>

using namespace quelbrin;
using namespace quelbrin::test;

class SlowMarketTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;

    // Every open order is listed once; each row shows its own deal time or none.
    int checkNothingLostNothingMisplaced(bool bothUnrated) {
        const OrderRows& rows = h_->list(bothUnrated).rows();
        const auto expected = h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated");
        int missingDealTimes = 0;
        if (rows.rowCount() != static_cast<int>(expected.size()))
            return -1;
        for (const OrderState& order : expected) {
            const int row = rows.findOrder(order.number);
            if (row < 0 || rows.cellText(row, buyerAccountColumn) != order.buyerNick)
                return -1;
            const std::string shown = rows.cellText(row, dealTimeColumn);
            if (shown.empty() && order.hasDealTime)
                ++missingDealTimes;
            else if (shown != (order.hasDealTime ? order.dealTime : std::string()))
                return -1;
        }
        return missingDealTimes;
    }

private Q_SLOTS:
    void initTestCase() {
        h_ = std::make_unique<JourneyHarness>(Scenario{.seed = 23, .bothUnrated = 17, .buyerRated = 16});
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void slowPagesAndOneStalledDetailPage() {
        // The third detail page stalls past the fetch time-out; every other page takes 1.5 s.
        QVERIFY(h_->sim().addFault({.route = "/trade/detail/trade_item_detail.htm",
                                    .kind = FaultKind::stall,
                                    .after = 2,
                                    .count = 1}) >= 0);
        QVERIFY(h_->sim().addFault(
                    {.route = "", .kind = FaultKind::delay, .ms = 1500, .host = "trade.market.test"}) >= 0);
        int longestStall = 0;
        h_->clickAndWatch(h_->session().mainWindow().bothUnratedButton(), &longestStall);
        // The stalled page timed out once and was read at the end of the run.
        QCOMPARE(h_->statusText(), completeStatus(h_->sim().openOrders("bothUnrated")));
        QCOMPARE(checkNothingLostNothingMisplaced(true), 0);
        QVERIFY2(longestStall < 3000, qPrintable(QString::number(longestStall)));
    }

    void slowPagesForTheBuyerRatedRun() {
        QTest::mouseClick(&h_->session().mainWindow().buyerRatedButton(), Qt::LeftButton);
        QCOMPARE(h_->statusText(), completeStatus(h_->sim().openOrders("buyerRated")));
        QCOMPARE(checkNothingLostNothingMisplaced(false), 0);
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void cleanupTestCase() {
        if (h_)
            h_->sim().clearFaults();
        h_.reset();
    }
};

QUELBRIN_E2E_MAIN(SlowMarketTest)

#include "slowmarket_test.moc"
