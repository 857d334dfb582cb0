// SPDX-License-Identifier: GPL-3.0-or-later
// The program and the tray: with a tray, a start with --minimized stays hidden, the menu's entries
// act on the program and closing the window hides it; without one, the window shows and closing it
// quits. Runs under dbus-run-session, one case a process: Qt asks for the tray once per process.
#include "app/desktopwatch.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "app/runschedule.h"
#include "app/session.h"
#include "flow/flowcontext.h"
#include "notificationrecorder.h"
#include "orders/orderlistview.h"
#include "recordingflow.h"
#include "shell/commentbook.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"
#include "shell/statusstrip.h"
#include "shell/trayicon.h"
#include "traywatcher.h"
#include "userfolders.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quelbrin;

namespace {

void trigger(TrayIcon& tray, const char* label) {
    for (QAction* action : tray.menu().actions())
        if (action->text() == QString::fromUtf8(label))
            action->trigger();
}

QAction& trayAction(TrayIcon& tray, const char* label) {
    for (QAction* action : tray.menu().actions())
        if (action->text() == QString::fromUtf8(label))
            return *action;
    static QAction none;
    return none;
}

// A batch as the flow runs it: an order every 100 ms until a stop is asked for, then the order in
// hand, then it is over.
class BatchFlow : public test::RecordingFlow {
public:
    BatchFlow(QStringList& calls, AppState& state) : RecordingFlow(calls), state_(state) {}

    static FlowFactory factory(QStringList& calls) {
        return [&calls](const ShellParts& parts) { return std::make_unique<BatchFlow>(calls, parts.state); };
    }

    void onRateOrders(const RatingRequest& request) override {
        RecordingFlow::onRateOrders(request);
        RatingBatchState& batch = state_.ratingBatch;
        batch.running = true;
        batch.stopRequested = false;
        int rated = 0;
        while (!batch.stopRequested && rated < 100) {
            QTest::qWait(100);
            ++rated;
        }
        const bool stopped = batch.stopRequested;
        QTest::qWait(300); // the order in hand
        ++rated;
        batch.rated = rated;
        batch.stopped = stopped;
        batch.running = false;
        batch.stopRequested = false;
    }
    void onStopRating() override {
        RecordingFlow::onStopRating();
        if (state_.ratingBatch.running)
            state_.ratingBatch.stopRequested = true;
    }

private:
    AppState& state_;
};

// Starts a batch over one selected row with the dialog confirmed; returns when the batch is over.
void runBatch(MainWindow& window) {
    OrderListView& list = window.bothUnratedList();
    list.rows().insertOrder(0, "11");
    window.rateOrdersButton().setAllowed(true);
    list.selectionModel()->select(list.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        auto* dialog = qobject_cast<RatingDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        answer.stop();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    answer.start(20);
    QTest::mouseClick(&window.rateOrdersButton(), Qt::LeftButton);
}

} // namespace

class DesktopWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withATrayItHidesThereAndItsMenuActs() {
        test::TrayWatcher watcher;
        QVERIFY(watcher.registerOnBus());
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls), StartOptions{.minimized = true});
        MainWindow& window = session.mainWindow();
        TrayIcon& tray = session.desktopWatch().tray();
        QVERIFY(tray.isShown());
        QTRY_COMPARE(watcher.registered().size(), 1);
        QTest::qWait(200);
        QVERIFY(!window.isVisible());
        QVERIFY(tray.toolTip().contains(QStringLiteral("未登录")));

        // No identity yet: nothing to collect for, and the window shows the seller where to sign in.
        trigger(tray, "立即获取");
        QVERIFY(calls.filter(QStringLiteral("Clicked")).isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.hide();
        session.state().sellerId = "2088";
        trigger(tray, "立即获取");
        QCOMPARE(
            calls.filter(QStringLiteral("Clicked")),
            (QStringList{QStringLiteral("onBothUnratedClicked"), QStringLiteral("onBuyerRatedClicked")}));

        trigger(tray, "显示窗口");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Closing hides it to the tray, tells the seller so once, and the program goes on.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        window.close();
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(ProgramSettings().value(QLatin1String(DesktopWatchSettings::closeNoticeKey)).toBool());

        trigger(tray, "自动获取");
        QVERIFY(session.schedule().plan().enabled());
        QVERIFY(ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey)).toBool());
        // The window's switch shows the tray's choice, and switching there ticks the tray's off.
        QAction& windowSwitch = session.desktopWatch().autoCollectAction();
        QVERIFY(windowSwitch.isChecked());
        windowSwitch.trigger();
        QVERIFY(!session.schedule().plan().enabled());
        QVERIFY(!ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey)).toBool());
        QVERIFY(!trayAction(tray, "自动获取").isChecked());

        QTimer::singleShot(0, &tray, [&tray] { trigger(tray, "退出"); });
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(session.released());
    }

    void withATrayClosingDuringABatchStopsItAndTheTraySaysSo() {
        test::TrayWatcher watcher;
        QVERIFY(watcher.registerOnBus());
        test::NotificationRecorder notices;
        QVERIFY(notices.registerOnBus(QStringLiteral("notices")));
        QStringList calls;
        Session session(BatchFlow::factory(calls));
        MainWindow& window = session.mainWindow();
        QVERIFY(session.desktopWatch().tray().isShown());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool hiddenAtOnce = false;
        QTimer::singleShot(500, &window, [&] {
            window.close();
            hiddenAtOnce = !window.isVisible() && session.state().ratingBatch.running;
        });
        runBatch(window);
        QVERIFY(hiddenAtOnce);
        QCOMPARE(calls.count(QStringLiteral("onStopRating")), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.rateOrdersButton().running());
        const int rated = session.state().ratingBatch.rated;
        QVERIFY(rated >= 2 && rated < 100);
        const QString notice = QStringLiteral("批量评价已停止（已评%1单）").arg(rated);
        QTRY_VERIFY(notices.summaries.contains(notice));
        // The program goes on in the tray.
        QTest::qWait(200);
        QVERIFY(!session.released());
    }

    void withATrayQuittingDuringABatchStopsItBeforeTheProgramEnds() {
        test::TrayWatcher watcher;
        QVERIFY(watcher.registerOnBus());
        test::NotificationRecorder notices;
        QVERIFY(notices.registerOnBus(QStringLiteral("notices")));
        QStringList calls;
        Session session(BatchFlow::factory(calls));
        MainWindow& window = session.mainWindow();
        TrayIcon& tray = session.desktopWatch().tray();
        QVERIFY(tray.isShown());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool stillRunningAfterQuit = false;
        QTimer::singleShot(0, &window, [&] { runBatch(window); });
        QTimer::singleShot(500, &tray, [&] {
            trigger(tray, "退出");
            // The batch is seen to its order in hand first.
            stillRunningAfterQuit = session.state().ratingBatch.running && !session.released();
        });
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(stillRunningAfterQuit);
        QCOMPARE(calls.count(QStringLiteral("onStopRating")), 1);
        QVERIFY(!session.state().ratingBatch.running);
        QVERIFY(session.released());
        QVERIFY(QTest::qWaitFor(
            [&] { return notices.summaries.filter(QStringLiteral("批量评价已停止（已评")).size() == 1; },
            5000));
    }

    void withoutATrayClosingDuringABatchStopsItThenTheProgramEnds() {
        QStringList calls;
        Session session(BatchFlow::factory(calls));
        MainWindow& window = session.mainWindow();
        QVERIFY(!session.desktopWatch().tray().isShown());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool stayedForTheOrderInHand = false;
        QString said;
        QTimer::singleShot(0, &window, [&] { runBatch(window); });
        QTimer::singleShot(500, &window, [&] {
            window.close();
            stayedForTheOrderInHand = window.isVisible() && session.state().ratingBatch.running;
            said = window.statusBar().partText(messagePart);
        });
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(stayedForTheOrderInHand);
        QCOMPARE(said, QStringLiteral("正在停止批量评价，当前订单完成后关闭窗口"));
        QCOMPARE(calls.count(QStringLiteral("onStopRating")), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(session.state().ratingBatch.stopped);
        QVERIFY(session.released());
    }

    // 临期自动好评 and its two settings sit after 自动获取 in the tray, are kept shop by shop, and a
    // guard switched on looks at once; off, it never does.
    void withATrayTheGuardIsSwitchedShopByShop() {
        test::TrayWatcher watcher;
        QVERIFY(watcher.registerOnBus());
        ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::testIdleKey), 0);
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls));
        TrayIcon& tray = session.desktopWatch().tray();
        GuardControl& guard = session.guard();
        QVERIFY(tray.isShown());
        QStringList labels;
        for (QAction* action : tray.menu().actions())
            labels << action->text();
        const qsizetype autoCollect = labels.indexOf(QStringLiteral("自动获取"));
        QCOMPARE(labels.mid(autoCollect, 4),
                 (QStringList{QStringLiteral("自动获取"), QStringLiteral("临期自动好评"),
                              QStringLiteral("临期自动好评时限"), QStringLiteral("临期自动好评内容")}));
        // No shop signed in: nothing to switch for.
        QVERIFY(!trayAction(tray, "临期自动好评").isEnabled());

        session.state().sellerId = "2088";
        guard.refreshActions();
        QAction& guardSwitch = trayAction(tray, "临期自动好评");
        QVERIFY(guardSwitch.isEnabled());
        QVERIFY(!guardSwitch.isChecked());
        QTest::qWait(200);
        QVERIFY(!calls.contains(QStringLiteral("onGuardTurn")));

        guardSwitch.trigger();
        QTRY_COMPARE(calls.count(QStringLiteral("onGuardTurn")), 1);
        QMenu* hours = trayAction(tray, "临期自动好评时限").menu();
        QMenu* words = trayAction(tray, "临期自动好评内容").menu();
        QVERIFY(hours != nullptr && words != nullptr);
        for (QAction* action : hours->actions())
            if (action->text() == QStringLiteral("剩余6小时"))
                action->trigger();
        Q_EMIT words->aboutToShow();
        QStringList offered;
        for (QAction* action : words->actions())
            offered << action->text();
        QCOMPARE(offered.first(), QStringLiteral("（不填写）"));
        QVERIFY(offered.contains(QString::fromUtf8(CommentBook::firstComment)));
        for (QAction* action : words->actions())
            if (action->text() == QString::fromUtf8(CommentBook::firstComment))
                action->trigger();
        const GuardSettings kept = readGuardSettings(ProgramSettings(), "2088");
        QVERIFY(kept.on);
        QCOMPARE(kept.hours, 6);
        QCOMPARE(QString::fromStdString(kept.comment), QString::fromUtf8(CommentBook::firstComment));

        // Another shop has its own, off until its seller turns it on.
        session.state().sellerId = "3077";
        guard.refreshActions();
        QVERIFY(!guardSwitch.isChecked());
        QVERIFY(!readGuardSettings(ProgramSettings(), "3077").on);
        session.state().sellerId = "2088";
        guard.refreshActions();
        QVERIFY(guardSwitch.isChecked());
        guardSwitch.trigger();
        QVERIFY(!readGuardSettings(ProgramSettings(), "2088").on);
    }

    void withoutATrayTheWindowShowsAndClosingQuits() {
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls), StartOptions{.minimized = true});
        MainWindow& window = session.mainWindow();
        QVERIFY(!session.desktopWatch().tray().isShown());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Collecting by itself is switched from the lists' menu, and the choice is kept.
        QAction& windowSwitch = session.desktopWatch().autoCollectAction();
        windowSwitch.trigger();
        QVERIFY(session.schedule().plan().enabled());
        QVERIFY(ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey)).toBool());
        QVERIFY(trayAction(session.desktopWatch().tray(), "自动获取").isChecked());
        windowSwitch.trigger();
        QVERIFY(!session.schedule().plan().enabled());
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(session.released());
    }
};

int main(int argc, char* argv[]) {
    // The settings and store the program keeps go to folders of this test's own.
    const test::UserFolders folders;
    QApplication app(argc, argv);
    DesktopWatchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktopwatch_test.moc"
