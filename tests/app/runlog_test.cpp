// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the seller meets 运行记录: a press of 获取 leaves its line with the status bar's
// words and the counts; the log opens from the lists' menu, the tray's menu and a click on the
// status bar's text, follows new lines while open, and keeps every line across a restart.
#include "../support/userfolders.h"
#include "app/desktopwatch.h"
#include "app/runjournal.h"
#include "app/session.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"
#include "shell/runlogwindow.h"
#include "shell/statusstrip.h"
#include "shell/trayicon.h"
#include "store/orderstore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <ctime>

using namespace quelbrin;

namespace {

const std::string seller = "5500001";

QStringList column(const RunLogWindow& window, int c) {
    QStringList texts;
    for (int row = 0; row < window.table().topLevelItemCount(); ++row)
        texts << window.table().topLevelItem(row)->text(c);
    return texts;
}

} // namespace

class RunLogAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aButtonRunLeavesItsLineAndTheLogOpensFromEveryEntryAndOutlivesARestart() {
        const test::UserFolders folders;
        const QString folder = Session::dataFolder();
        QVERIFY(QDir().mkpath(folder));
        const std::string path = (folder + QStringLiteral("/orders.sqlite3")).toStdString();
        const std::int64_t now = std::time(nullptr);
        {
            OrderStore store(path, now);
            QCOMPARE(store.addRunLine({now - 3600, seller, "小店", RunKind::scheduled, "上一次的运行"}),
                     WriteResult::ok);
        }
        QStringList calls;
        {
            Session session(test::RecordingFlow::factory(calls));
            session.state().sellerId = seller;
            session.state().sellerNick = "小店";
            MainWindow& window = session.mainWindow();
            window.statusBar().setPartText(1, QStringLiteral("全部未评价订单获取完毕，共0笔"));
            window.bothUnratedButton().setEnabled(true);
            window.bothUnratedButton().click();
            QCOMPARE(calls.filter(QStringLiteral("onBothUnratedClicked")).size(), 1);

            QVERIFY(session.runLogWindow() == nullptr);
            session.desktopWatch().runLogAction().trigger();
            RunLogWindow* log = session.runLogWindow();
            QVERIFY(log != nullptr);
            QVERIFY(log->isVisible());
            QCOMPARE(column(*log, 2), (QStringList{QStringLiteral("按钮获取"), QStringLiteral("自动获取")}));
            QCOMPARE(column(*log, 1), (QStringList{QStringLiteral("小店"), QStringLiteral("小店")}));
            QCOMPARE(log->table().topLevelItem(0)->text(3),
                     QStringLiteral("全部未评价订单获取完毕，共0笔。双方未评价 0 单，24小时内到期 0 单；"
                                    "对方已评价 0 单，24小时内到期 0 单"));

            // Open, it follows each new line.
            session.journal().add(RunKind::notice, seller, "小店", "订单1还剩不到1天，请尽快评价");
            QCOMPARE(log->table().topLevelItemCount(), 3);
            QCOMPARE(log->table().topLevelItem(0)->text(2), QStringLiteral("提醒"));

            log->close();
            for (QAction* action : session.desktopWatch().tray().menu().actions())
                if (action->text() == QStringLiteral("运行记录"))
                    action->trigger();
            QVERIFY(log->isVisible());
            log->close();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(window.statusBar().part(1), Qt::LeftButton);
            QVERIFY(log->isVisible());
            QCOMPARE(session.runLogWindow(), log);
        }
        // Started again: every line is still there, newest first.
        Session again(test::RecordingFlow::factory(calls));
        again.showRunLog();
        QCOMPARE(column(*again.runLogWindow(), 3).last(), QStringLiteral("上一次的运行"));
        QCOMPARE(
            column(*again.runLogWindow(), 2),
            (QStringList{QStringLiteral("提醒"), QStringLiteral("按钮获取"), QStringLiteral("自动获取")}));
    }
};

QTEST_MAIN(RunLogAppTest)
#include "runlog_test.moc"
