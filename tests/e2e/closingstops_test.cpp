// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window during a rating batch stops it after the order in hand, with the tray standing
// in on a private session bus: the window hides, at most one more order is rated, and the status
// and the tray's notice say the batch stopped. Runs under dbus-run-session.
#include "app/desktopwatch.h"
#include "journeyharness.h"
#include "notificationrecorder.h"
#include "orders/orderlistview.h"
#include "ratingdriver.h"
#include "shell/mainwindow.h"
#include "shell/ratingdialog.h"
#include "shell/trayicon.h"
#include "traywatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QTest>
#include <QTimer>

using namespace quelbrin;
using namespace quelbrin::test;

class ClosingStopsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TrayWatcher> watcher_;
    NotificationRecorder notices_;
    std::unique_ptr<JourneyHarness> h_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        watcher_ = std::make_unique<TrayWatcher>();
        QVERIFY(watcher_->registerOnBus());
        QVERIFY(notices_.registerOnBus(QStringLiteral("notices")));
        h_ = std::make_unique<JourneyHarness>(Scenario{.seed = 25, .bothUnrated = 14, .buyerRated = 0});
        QVERIFY(h_->session().desktopWatch().tray().isShown());
        const QString failure = h_->startSignedIn();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        h_->collect(true);
        QCOMPARE(h_->list(true).rows().rowCount(), 14);
    }

    void cleanup() { h_->saveEvidenceIfFailed(); }

    void closingTheWindowDuringATenOrderBatchStopsIt() {
        QVERIFY(h_->sim().clearLog());
        const auto rows = openRows(*h_, true, 10);
        QCOMPARE(rows.size(), std::size_t(10));
        selectOrders(*h_, rows);
        MainWindow& window = h_->session().mainWindow();

        // Closed once the third order is in hand: two are rated by then.
        bool closed = false;
        std::size_t ratedAtClose = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (closed || h_->statusText() != "正在评价订单号" + rows[2])
                return;
            closed = true;
            for (const auto& [number, o] : simOrders(*h_))
                ratedAtClose += o.ratedThrough == "form" ? 1 : 0;
            window.close();
        });
        watch.start(20);
        DialogDriver driver(
            [](RatingDialog& dialog) { dialog.commentBox().setEditText(QStringLiteral("谢谢惠顾")); });
        QVERIFY(pressRateOrders(*h_));
        watch.stop();
        QVERIFY(closed);
        QVERIFY(!window.isVisible());

        const auto orders = simOrders(*h_);
        std::size_t ratedNow = 0;
        for (const std::string& number : rows)
            ratedNow += orders.at(number).rated ? 1 : 0;
        QCOMPARE(ratedAtClose, std::size_t(2));
        QVERIFY2(ratedNow <= ratedAtClose + 1, qPrintable(QString::number(ratedNow)));
        for (std::size_t i = 3; i < rows.size(); ++i) {
            QVERIFY(!orders.at(rows[i]).rated);
            QCOMPARE(ratingPageRequests(*h_, rows[i]), 0);
        }
        const std::string status = "已评" + std::to_string(ratedNow) + "单，" +
                                   std::to_string(rows.size() - ratedNow) + "单未评：已停止";
        QCOMPARE(h_->statusText(), status);
        const QString notice = QStringLiteral("批量评价已停止（已评%1单）").arg(ratedNow);
        QVERIFY(QTest::qWaitFor([&] { return notices_.summaries.contains(notice); }, 10000));
        const auto at = notices_.summaries.indexOf(notice);
        QCOMPARE(notices_.bodies[at], QString::fromStdString(status));
        // Hidden to the tray, not ended: the window comes back as it was.
        QVERIFY(!h_->session().released());
        h_->session().desktopWatch().showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void cleanupTestCase() {
        h_.reset();
        watcher_.reset();
        notices_.unregister();
    }
};

QUELBRIN_E2E_MAIN(ClosingStopsTest)

#include "closingstops_test.moc"
