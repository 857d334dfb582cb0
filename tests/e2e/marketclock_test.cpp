// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a Los Angeles machine against a marketplace on China time: every days-left figure
// must be the one the marketplace's own data gives, not one shifted by the zones between them.
#include "app/engineflags.h"
#include "journeyharness.h"
#include "market/markettime.h"
#include "orders/orderlistview.h"
#include "orders/orderrows.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace quelbrin;
using namespace quelbrin::test;

namespace {

constexpr const char* programZone = "America/Los_Angeles";
constexpr const char* simulatorZone = "Asia/Shanghai";
constexpr double tolerance = 0.1; // days
constexpr long long day = 86400;

long long epochNow() {
    return static_cast<long long>(std::time(nullptr));
}

// "4.5天" as 4.5; NaN when the text is not a figure.
double figureOf(const std::string& shown) {
    const std::string unit = "天";
    if (shown.size() <= unit.size() || shown.compare(shown.size() - unit.size(), unit.size(), unit) != 0)
        return std::nan("");
    try {
        return std::stod(shown.substr(0, shown.size() - unit.size()));
    } catch (...) {
        return std::nan("");
    }
}

} // namespace

class MarketClockTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<JourneyHarness> h_;

    // Every listed order's days left lies within tolerance of the simulator's figure for some moment
    // between from and to (seconds since the epoch).
    void checkDaysLeft(bool bothUnrated, long long from, long long to) {
        const auto reset = h_->sim().resetEpoch();
        QVERIFY(reset.has_value());
        const OrderRows& rows = h_->list(bothUnrated).rows();
        const auto orders = h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated");
        QCOMPARE(rows.rowCount(), static_cast<int>(orders.size()));
        int checked = 0;
        for (const OrderState& order : orders) {
            const int row = rows.findOrder(order.number);
            QVERIFY2(row >= 0, order.number.c_str());
            const long long dealAt = *reset - order.offsetSeconds;
            // The simulator prints its deal times on China time although its zone says nothing of it.
            QCOMPARE(compareDateTime(parseDateTime(order.dealTime),
                                     marketTimeAt(std::chrono::system_clock::from_time_t(dealAt))),
                     0);
            QCOMPARE(QString::fromStdString(rows.cellText(row, dealTimeColumn)),
                     QString::fromStdString(order.dealTime));
            const std::string shown = rows.cellText(row, daysLeftColumn);
            const double figure = figureOf(shown);
            const double most = 15.0 - static_cast<double>(from - dealAt) / day;
            const double least = 15.0 - static_cast<double>(to - dealAt) / day;
            QVERIFY2(figure >= least - tolerance && figure <= most + tolerance,
                     qPrintable(QStringLiteral("order %1 shows %2, the simulator's data gives %3 to %4")
                                    .arg(QString::fromStdString(order.number), QString::fromStdString(shown))
                                    .arg(least)
                                    .arg(most)));
            ++checked;
        }
        QVERIFY(checked > 0);
    }

private Q_SLOTS:
    void initTestCase() {
        // Without the zone's rules the test would prove nothing: Los Angeles is never UTC+8.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        constexpr long hour = 3600;
        QVERIFY2(local.tm_gmtoff == -7 * hour || local.tm_gmtoff == -8 * hour,
                 "the test's process is not on Los Angeles time (is tzdata installed?)");
        h_ = std::make_unique<JourneyHarness>(
            Scenario{.seed = 23, .bothUnrated = 6, .buyerRated = 4, .noDealTime = 0}, simulatorZone);
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void everyRowAgreesWithTheSimulatorAfterACollection() {
        for (const bool bothUnrated : {true, false}) {
            const long long from = epochNow();
            h_->collect(bothUnrated);
            const long long to = epochNow();
            QCOMPARE(h_->statusText(),
                     completeStatus(h_->sim().openOrders(bothUnrated ? "bothUnrated" : "buyerRated")));
            checkDaysLeft(bothUnrated, from, to);
        }
    }

    void theMinuteRefreshAgreesToo() {
        MainWindow& window = h_->session().mainWindow();
        for (const bool bothUnrated : {true, false}) {
            OrderRows& rows = h_->list(bothUnrated).rows();
            for (int row = 0; row < rows.rowCount(); ++row)
                rows.setCellText(row, daysLeftColumn, "stale");
        }
        const long long from = epochNow();
        Q_EMIT window.daysLeftTimer().tick();
        const long long to = epochNow();
        checkDaysLeft(true, from, to);
        checkDaysLeft(false, from, to);
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void cleanupTestCase() { h_.reset(); }
};

int main(int argc, char* argv[]) {
    // The whole process, browser included, runs on the seller's zone, as on a machine set to it.
    setenv("TZ", programZone, 1);
    tzset();
    appendOwnEngineFlags();
    QApplication application(argc, argv);
    MarketClockTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "marketclock_test.moc"
