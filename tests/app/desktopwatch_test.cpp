// SPDX-License-Identifier: GPL-3.0-or-later
// The program and the tray: with a tray, a start with --minimized stays hidden, the menu's entries
// act on the program and closing the window hides it; without one, the window shows and closing it
// quits. Runs under dbus-run-session, one case a process: Qt asks for the tray once per process.
#include "app/desktopwatch.h"
#include "app/programsettings.h"
#include "app/session.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"
#include "traywatcher.h"
#include "userfolders.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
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
        QVERIFY(session.desktopWatch().schedule().enabled());
        QVERIFY(ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey)).toBool());
        // The window's switch shows the tray's choice, and switching there ticks the tray's off.
        QAction& windowSwitch = session.desktopWatch().autoCollectAction();
        QVERIFY(windowSwitch.isChecked());
        windowSwitch.trigger();
        QVERIFY(!session.desktopWatch().schedule().enabled());
        QVERIFY(!ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey)).toBool());
        QVERIFY(!trayAction(tray, "自动获取").isChecked());

        QTimer::singleShot(0, &tray, [&tray] { trigger(tray, "退出"); });
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(session.released());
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
        QVERIFY(session.desktopWatch().schedule().enabled());
        QVERIFY(ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey)).toBool());
        QVERIFY(trayAction(session.desktopWatch().tray(), "自动获取").isChecked());
        windowSwitch.trigger();
        QVERIFY(!session.desktopWatch().schedule().enabled());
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
