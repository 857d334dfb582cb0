// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktopwatch.h"

#include "app/appstate.h"
#include "app/notices.h"
#include "app/runs.h"
#include "app/runschedule.h"
#include "app/shopdesk.h"
#include "app/singleinstance.h"
#include "browser/browser.h"
#include "flow/handlers.h"
#include "flow/runlog.h"
#include "flow/summaries.h"
#include "market/markettime.h"
#include "orders/ordering.h"
#include "orders/orderlistview.h"
#include "shell/autostart.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/rateordersbutton.h"
#include "shell/statusstrip.h"
#include "shell/trayicon.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTimer>

namespace quelbrin {
namespace {

// Said in the window while a close waits for the batch's order in hand.
constexpr const char* batchClosingText = "正在停止批量评价，当前订单完成后关闭窗口";

} // namespace

DesktopWatch::DesktopWatch(Parts parts, QObject* parent) : QObject(parent), parts_(parts) {
    TrayIcon& tray = parts_.tray;
    MainWindow& window = parts_.window;
    connect(&tray, &TrayIcon::showWindowRequested, this, [this] { showWindow(); });
    connect(&tray, &TrayIcon::collectNowRequested, this, &DesktopWatch::collectNow);
    connect(&tray, &TrayIcon::autoCollectToggled, &parts_.schedule, &RunSchedule::chooseEnabled);
    connect(&tray, &TrayIcon::ratingRecordRequested, this, [this] { Q_EMIT ratingRecordRequested({}); });
    connect(&tray, &TrayIcon::runLogRequested, this, &DesktopWatch::runLogRequested);
    connect(&tray, &TrayIcon::settingsRequested, this, &DesktopWatch::settingsRequested);
    connect(&window.statusBar(), &StatusStrip::messageClicked, this, &DesktopWatch::runLogRequested);
    connect(&window.ratingRecordAction(), &QAction::triggered, this,
            [this] { Q_EMIT ratingRecordRequested({}); });
    // Without a tray the window is the only place to switch it; with one, both stay in step.
    autoCollectAction_.setText(QStringLiteral("自动获取"));
    autoCollectAction_.setCheckable(true);
    connect(&autoCollectAction_, &QAction::toggled, &parts_.schedule, &RunSchedule::chooseEnabled);
    connect(&parts_.schedule, &RunSchedule::enabledChanged, this, &DesktopWatch::showAutoCollect);
    connect(&parts_.schedule, &RunSchedule::periodChanged, this, &DesktopWatch::choicesChanged);
    runLogAction_.setText(QStringLiteral("运行记录"));
    connect(&runLogAction_, &QAction::triggered, this, &DesktopWatch::runLogRequested);
    settingsAction_.setText(QStringLiteral("设置…"));
    // Ctrl+, wherever the desktop's own key for preferences is another or none.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)))
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction_.setShortcuts(keys);
    settingsAction_.setShortcutContext(Qt::WindowShortcut);
    window.addAction(&settingsAction_);
    connect(&settingsAction_, &QAction::triggered, this, &DesktopWatch::settingsRequested);
    for (OrderListView* list : {&window.bothUnratedList(), &window.buyerRatedList()}) {
        list->addMenuAction(&autoCollectAction_);
        list->addMenuAction(&runLogAction_);
        list->addMenuAction(&settingsAction_);
    }
    connect(&tray, &TrayIcon::autostartToggled, this, &DesktopWatch::chooseAutostart);
    connect(&tray, &TrayIcon::quitRequested, this, &DesktopWatch::quit);

    // The minute refresh of the lists moves the counts in the tray along with the status bar.
    connect(&window.daysLeftTimer(), &PeriodTimer::tick, this, &DesktopWatch::refreshTray);
    connect(&window.mainBrowser(), &Browser::pageLoaded, this, &DesktopWatch::refreshTray);
    connect(&parts_.runs, &Runs::runEnded, this, &DesktopWatch::refreshTray);
    connect(&parts_.shops, &ShopDesk::shopsChanged, this, &DesktopWatch::refreshTray);
    connect(&window.rateOrdersButton(), &RateOrdersButton::runningChanged, this,
            &DesktopWatch::onBatchRunningChanged);
    window.setCloseHandler([this] { return onCloseRequested(); });
}

DesktopWatch::~DesktopWatch() {
    parts_.window.setCloseHandler({});
}

void DesktopWatch::start(bool minimized) {
    parts_.tray.setAutostartChecked(Autostart::forThisUser().isEnabled());
    showAutoCollect(parts_.schedule.plan().enabled());
    refreshTray();
    const bool inTray = parts_.tray.show();
    // The window stays in the tray only where there is a tray to bring it back from.
    QApplication::setQuitOnLastWindowClosed(!(inTray && closeToTray()));
    if (!(minimized && inTray))
        parts_.window.show();
}

void DesktopWatch::showAutoCollect(bool on) {
    parts_.tray.setAutoCollectChecked(on);
    {
        const QSignalBlocker quiet(autoCollectAction_);
        autoCollectAction_.setChecked(on);
    }
    Q_EMIT choicesChanged();
}

void DesktopWatch::collectNow() {
    // Nobody signed in: the window, where the sign-in page is, says more than nothing happening.
    if (!parts_.runs.anyToCollect())
        showWindow();
    else
        parts_.runs.collect(false);
}

void DesktopWatch::showWindow(const std::string& order) {
    MainWindow& window = parts_.window;
    bringToFront(window);
    if (order.empty())
        return;
    for (OrderListView* list : {&window.bothUnratedList(), &window.buyerRatedList()}) {
        const int row = list->rows().findOrder(order);
        if (row == -1)
            continue;
        const QModelIndex index = list->model()->index(row, 0);
        list->setFocus();
        list->setCurrentIndex(index);
        list->scrollTo(index);
        return;
    }
}

void DesktopWatch::showShopOrder(int shop, const QString& order) {
    if (shop != 0 && shop != parts_.shops.shops().shown())
        parts_.shops.showShop(shop);
    showWindow(order.toStdString());
}

void DesktopWatch::refreshTray() {
    const AppState& state = parts_.state;
    const DateTime now = marketNow();
    const OpenOrderCounts both = countOpenOrders(parts_.bothUnrated, now);
    const OpenOrderCounts buyer = countOpenOrders(parts_.buyerRated, now);
    QString text = QString::fromStdString(listSummaryText(both, buyer));
    if (state.sellerId.empty() || state.signInLapsed)
        text = QStringLiteral("未登录\n") + text;
    if (const std::string label = parts_.shops.shownLabel(); !label.empty())
        text = QString::fromStdString(label) + QLatin1Char('\n') + text;
    for (const std::string& line : parts_.shops.otherShopLines())
        text += QLatin1Char('\n') + QString::fromStdString(line);
    parts_.tray.setStatus(text, both.closingSoon + buyer.closingSoon > 0);
}

bool DesktopWatch::onCloseRequested() {
    // The program is ending (退出, or the window closing for good): the window goes.
    if (quitting_)
        return false;
    const bool batchRunning = parts_.state.ratingBatch.running;
    if (batchRunning) {
        // After the order in hand: a rating under way is seen through to its result page.
        parts_.flow.onStopRating();
        tellWhenBatchEnds_ = true;
    }
    if (parts_.tray.isShown() && closeToTray()) {
        // Closing hides to the tray; the first time the seller is told where the program went.
        parts_.window.hide();
        ProgramSettings settings;
        if (!settings.value(QLatin1String(DesktopWatchSettings::closeNoticeKey), false).toBool()) {
            settings.setValue(QLatin1String(DesktopWatchSettings::closeNoticeKey), true);
            parts_.tray.showMessage(
                QStringLiteral("Quelbrin 仍在运行"),
                QStringLiteral("窗口已收到托盘中，订单照常关注。从托盘菜单选择“退出”可关闭程序。"));
        }
        return true;
    }
    if (batchRunning) {
        // No tray to tell the end in: the window stays and says so until the batch is over.
        closeWhenBatchEnds_ = true;
        parts_.controls.setStatusText(messagePart, batchClosingText);
        return true;
    }
    return false;
}

void DesktopWatch::onBatchRunningChanged(bool running) {
    if (running) {
        tellWhenBatchEnds_ = closeWhenBatchEnds_ = quitWhenBatchEnds_ = false;
        return;
    }
    if (tellWhenBatchEnds_) {
        const RatingBatchState& batch = parts_.state.ratingBatch;
        parts_.notices.batchEnded(batch.rated, batch.stopped,
                                  parts_.window.statusBar().partText(messagePart));
    }
    const bool close = closeWhenBatchEnds_;
    const bool quit = quitWhenBatchEnds_;
    tellWhenBatchEnds_ = closeWhenBatchEnds_ = quitWhenBatchEnds_ = false;
    // After the click that ran the batch has returned.
    if (quit)
        QTimer::singleShot(0, this, &DesktopWatch::quit);
    else if (close)
        QTimer::singleShot(0, &parts_.window, [this] {
            quitting_ = true;
            parts_.window.close();
            quitting_ = false;
        });
}

bool DesktopWatch::chooseAutostart(bool on) {
    const bool done = Autostart::forThisUser().setEnabled(on);
    parts_.tray.setAutostartChecked(Autostart::forThisUser().isEnabled());
    Q_EMIT choicesChanged();
    return done;
}

bool DesktopWatch::closeToTray() {
    return ProgramSettings().value(QLatin1String(DesktopWatchSettings::closeToTrayKey), true).toBool();
}

void DesktopWatch::chooseCloseToTray(bool on) {
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::closeToTrayKey), on);
    // Without it, closing the window ends the program as it does without a tray.
    QApplication::setQuitOnLastWindowClosed(!(parts_.tray.isShown() && on));
    Q_EMIT choicesChanged();
}

void DesktopWatch::quit() {
    if (parts_.state.ratingBatch.running) {
        // The batch stops after the order in hand; the program ends once it is over.
        parts_.flow.onStopRating();
        tellWhenBatchEnds_ = true;
        quitWhenBatchEnds_ = true;
        return;
    }
    quitting_ = true;
    QApplication::quit();
}

} // namespace quelbrin
