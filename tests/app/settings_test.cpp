// SPDX-License-Identifier: GPL-3.0-or-later
// 设置 in the program: each change takes effect at once and is kept under the keys the tray and the
// menus use, and the two show the same after every change, whichever made it. The period moves the
// planned run; 临期自动好评 of the shop not on screen changes that shop's guard alone; 开机启动
// writes and removes the autostart entry; a comment added here is offered by the rating dialog.
#include "../support/userfolders.h"
#include "app/desktopwatch.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "app/runschedule.h"
#include "app/session.h"
#include "recordingflow.h"
#include "shell/autostart.h"
#include "shell/commentbook.h"
#include "shell/mainwindow.h"
#include "shell/ratingdialog.h"
#include "shell/settingswindow.h"
#include "shell/trayicon.h"
#include "shops/shopsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

using namespace quelbrin;

namespace {

const std::string shown = "7700001";
const std::string other = "7700002";
constexpr std::int64_t hour = 60 * AutoCollectSchedule::minute;

QAction* trayAction(DesktopWatch& watch, const char* text) {
    for (QAction* action : watch.tray().menu().actions())
        if (action->text() == QString::fromUtf8(text))
            return action;
    return nullptr;
}

} // namespace

class SettingsAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachChoiceTakesEffectAtOnceAndTheTrayAndTheWindowAgree() {
        const test::UserFolders folders;
        {
            ProgramSettings settings;
            writeShops(settings,
                       ShopList({{1, shown, "甲店", "browser", ""}, {2, other, "乙店", "shop-2", ""}}, 1));
        }
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls));
        session.state().sellerId = shown;
        session.state().sellerNick = "甲店";
        DesktopWatch& watch = session.desktopWatch();
        session.guard().refreshActions();

        // Ctrl+, in the window opens it.
        session.mainWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&session.mainWindow()));
        QVERIFY(watch.settingsAction().shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
        watch.settingsAction().trigger();
        SettingsWindow* window = session.settingsWindow();
        QVERIFY(window != nullptr && window->isVisible());
        QCOMPARE(window->periodBox().value(), 3);

        // 自动获取 on, then a longer period: the planned run moves by the difference.
        window->autoCollectBox().setChecked(true);
        QVERIFY(trayAction(watch, "自动获取")->isChecked());
        QVERIFY(watch.autoCollectAction().isChecked());
        QVERIFY(window->nextRunLabel().text().startsWith(QStringLiteral("下次自动获取：")));
        const std::int64_t before = session.schedule().untilNextRun();
        QVERIFY(before > 2 * hour);
        window->periodBox().setValue(5);
        const std::int64_t after = session.schedule().untilNextRun();
        QVERIFY2(after - before > 2 * hour - AutoCollectSchedule::minute && after - before <= 2 * hour,
                 qPrintable(QString::number(after - before)));
        QCOMPARE(ProgramSettings().value(QLatin1String(DesktopWatchSettings::periodKey)).toInt(), 300);
        // Off in the tray: the window follows.
        trayAction(watch, "自动获取")->trigger();
        QVERIFY(!window->autoCollectBox().isChecked());
        QVERIFY(window->nextRunLabel().text().isEmpty());

        // 临期自动好评 of the shop not on screen: that shop's guard alone.
        QWidget* row = window->shopRow(other);
        QVERIFY(row != nullptr);
        row->findChild<QCheckBox*>()->setChecked(true);
        QComboBox* hours = row->findChildren<QComboBox*>().at(0);
        hours->setCurrentIndex(hours->findData(24));
        {
            const ProgramSettings settings;
            QVERIFY(readGuardSettings(settings, other).on);
            QCOMPARE(readGuardSettings(settings, other).hours, 24);
            QVERIFY(!readGuardSettings(settings, shown).on);
        }
        QVERIFY(!session.guard().switchAction().isChecked());
        // The shown shop's, from its menu entry: the window's row follows.
        session.guard().switchAction().trigger();
        QVERIFY(readGuardSettings(ProgramSettings(), shown).on);
        QVERIFY(window->shopRow(shown)->findChild<QCheckBox*>()->isChecked());
        window->shopRow(shown)->findChild<QCheckBox*>()->setChecked(false);
        QVERIFY(!session.guard().switchAction().isChecked());

        // 开机启动 writes the entry and removes it; the tray agrees each time.
        const QString entry = Autostart::forThisUser().entryPath();
        window->autostartBox().setChecked(true);
        QVERIFY(QFile::exists(entry));
        QVERIFY(trayAction(watch, "开机启动")->isChecked());
        trayAction(watch, "开机启动")->trigger();
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!window->autostartBox().isChecked());

        // A comment added here is offered by the rating dialog; moved first, it comes first.
        QVERIFY(window->addComment(QStringLiteral("好评，谢谢支持")));
        QVERIFY(window->moveSelectedComment(-1));
        {
            ProgramSettings settings;
            CommentBook book(settings);
            RatingDialog dialog(1, book);
            QVERIFY(dialog.commentBox().findText(QStringLiteral("好评，谢谢支持")) >= 0);
            QCOMPARE(book.comments().first(), QStringLiteral("好评，谢谢支持"));
        }
        QVERIFY(!window->addComment(QStringLiteral("好评，谢谢支持")));

        // 关闭窗口时隐藏到托盘 and the last-day notice are kept under their keys.
        window->closeToTrayBox().setChecked(false);
        window->lastDayNoticeBox().setChecked(false);
        QVERIFY(!ProgramSettings().value(QLatin1String(DesktopWatchSettings::closeToTrayKey)).toBool());
        QVERIFY(!ProgramSettings().value(QLatin1String(DesktopWatchSettings::lastDayNoticeKey)).toBool());
    }
};

QTEST_MAIN(SettingsAppTest)
#include "settings_test.moc"
