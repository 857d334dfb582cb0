// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktopwatch.h"

#include "app/appstate.h"
#include "app/programsettings.h"
#include "app/runjournal.h"
#include "app/singleinstance.h"
#include "browser/browser.h"
#include "flow/flowcontext.h"
#include "flow/handlers.h"
#include "flow/lastday.h"
#include "flow/pageflow.h"
#include "flow/runlog.h"
#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/answers.h"
#include "market/markettime.h"
#include "market/readers.h"
#include "orders/ordering.h"
#include "orders/orderlistview.h"
#include "quelbrin/buildconfig.h"
#include "shell/autostart.h"
#include "shell/desktopnotifier.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/rateordersbutton.h"
#include "shell/statusstrip.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>
#include <utility>

namespace quelbrin {
namespace {

// Said in the window while a close waits for the batch's order in hand.
constexpr const char* batchClosingText = "正在停止批量评价，当前订单完成后关闭窗口";

std::int64_t randomJitter(std::int64_t limit) {
    return limit <= 0 ? 0 : QRandomGenerator::global()->bounded(qint64{-limit}, qint64{limit + 1});
}

bool isSellerInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

DesktopWatch::DesktopWatch(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), schedule_(randomJitter) {
    const ProgramSettings settings;
    schedule_.setPeriod(periodHours() * 60 * AutoCollectSchedule::minute);
    if constexpr (build::simulatorBuild) {
        // Tests shorten the whole rhythm; the seller build keeps an hour at least.
        if (const auto period =
                settings.value(QLatin1String(DesktopWatchSettings::testPeriodKey)).toLongLong();
            period > 0)
            schedule_ = AutoCollectSchedule(
                randomJitter,
                {period, period, 0, period / 2,
                 settings.value(QLatin1String(DesktopWatchSettings::testIdleKey), 0).toLongLong()});
    }
    clock_.start();
    sinceInput_.start();
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &DesktopWatch::onDue);
    // Qt's timers stand still while the machine sleeps. logind says when it wakes, where there is
    // logind; the wall clock, looked at each minute, tells it everywhere else.
    checkClocks();
    minute_.setInterval(static_cast<int>(AutoCollectSchedule::minute));
    connect(&minute_, &QTimer::timeout, this, &DesktopWatch::checkClocks);
    minute_.start();
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));

    connect(&tray_, &TrayIcon::showWindowRequested, this, [this] { showWindow(); });
    connect(&tray_, &TrayIcon::collectNowRequested, this, [this] {
        // Nobody signed in: the window, where the sign-in page is, says more than nothing happening.
        const bool others = parts_.others != nullptr && parts_.others->anyToCollect();
        if ((parts_.state.sellerId.empty() || parts_.state.signInLapsed) && !others)
            showWindow();
        else
            collectBoth(false);
    });
    connect(&tray_, &TrayIcon::autoCollectToggled, this, &DesktopWatch::chooseAutoCollect);
    connect(&tray_, &TrayIcon::ratingRecordRequested, this, &DesktopWatch::showRatingRecord);
    connect(&tray_, &TrayIcon::runLogRequested, this, &DesktopWatch::showRunLog);
    connect(&tray_, &TrayIcon::settingsRequested, this, &DesktopWatch::settingsRequested);
    connect(&parts_.window.statusBar(), &StatusStrip::messageClicked, this, &DesktopWatch::showRunLog);
    connect(&parts_.window.ratingRecordAction(), &QAction::triggered, this, &DesktopWatch::showRatingRecord);
    // Without a tray the window is the only place to switch it; with one, both stay in step.
    autoCollectAction_.setText(QStringLiteral("自动获取"));
    autoCollectAction_.setCheckable(true);
    connect(&autoCollectAction_, &QAction::toggled, this, &DesktopWatch::chooseAutoCollect);
    runLogAction_.setText(QStringLiteral("运行记录"));
    connect(&runLogAction_, &QAction::triggered, this, &DesktopWatch::showRunLog);
    settingsAction_.setText(QStringLiteral("设置…"));
    // Ctrl+, wherever the desktop's own key for preferences is another or none.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)))
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction_.setShortcuts(keys);
    settingsAction_.setShortcutContext(Qt::WindowShortcut);
    parts_.window.addAction(&settingsAction_);
    connect(&settingsAction_, &QAction::triggered, this, &DesktopWatch::settingsRequested);
    for (OrderListView* list : {&parts_.window.bothUnratedList(), &parts_.window.buyerRatedList()}) {
        list->addMenuAction(&autoCollectAction_);
        list->addMenuAction(&runLogAction_);
        list->addMenuAction(&settingsAction_);
    }
    connect(&tray_, &TrayIcon::autostartToggled, this, &DesktopWatch::chooseAutostart);
    connect(&tray_, &TrayIcon::quitRequested, this, &DesktopWatch::quit);
    connect(&notifier_, &DesktopNotifier::clicked, this, &DesktopWatch::onNoticeClicked);

    // The minute refresh of the lists moves the counts in the tray along with the status bar.
    connect(&parts_.window.daysLeftTimer(), &PeriodTimer::tick, this, &DesktopWatch::refreshTray);
    // Connected after the flow, so a page load is seen as the flow left it: an identity picked up
    // again ends the quiet after a lapse.
    connect(&parts_.window.mainBrowser(), &Browser::pageLoaded, this, [this] {
        if (!parts_.state.sellerId.empty() && !parts_.state.signInLapsed && schedule_.waitingForSignIn()) {
            schedule_.onSignedIn(clock_.elapsed());
            arm();
        }
        noteLapseOutsideRuns();
        refreshTray();
    });
    connect(&parts_.window.rateOrdersButton(), &RateOrdersButton::runningChanged, this,
            &DesktopWatch::onBatchRunningChanged);
    // Connected after the flow's, so the run the button started is over when this is called.
    for (QPushButton* button : {&parts_.window.bothUnratedButton(), &parts_.window.buyerRatedButton()})
        connect(button, &QPushButton::clicked, this, &DesktopWatch::onCollectButtonClicked);
    parts_.window.setCloseHandler([this] { return onCloseRequested(); });
    qApp->installEventFilter(this);

    std::int64_t guardIdle = AutoCollectTimings{}.idleNeeded;
    if constexpr (build::simulatorBuild)
        guardIdle =
            settings.value(QLatin1String(DesktopWatchSettings::testIdleKey), qint64{guardIdle}).toLongLong();
    guard_ = std::make_unique<GuardControl>(GuardControl::Parts{parts_.window, parts_.flow, parts_.state,
                                                                tray_, [this] { return conditionsNow(); },
                                                                guardIdle, parts_.journal, parts_.others});
    // A click on the notice after the guard rated opens the record of what it did, at its shop.
    guard_->showRatingRecord = [this](const std::string& seller) {
        Q_EMIT ratingRecordRequested(QString::fromStdString(seller));
    };
    connect(guard_.get(), &GuardControl::settingsChanged, this, &DesktopWatch::choicesChanged);
}

DesktopWatch::~DesktopWatch() {
    parts_.window.setCloseHandler({});
    qApp->removeEventFilter(this);
}

void DesktopWatch::start(bool minimized) {
    tray_.setAutostartChecked(Autostart::forThisUser().isEnabled());
    const bool autoCollect =
        ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey), false).toBool();
    tray_.setAutoCollectChecked(autoCollect);
    {
        const QSignalBlocker quiet(autoCollectAction_);
        autoCollectAction_.setChecked(autoCollect);
    }
    setAutoCollect(autoCollect);
    refreshTray();
    const bool inTray = tray_.show();
    // The window stays in the tray only where there is a tray to bring it back from.
    QApplication::setQuitOnLastWindowClosed(!(inTray && closeToTray()));
    if (!(minimized && inTray))
        parts_.window.show();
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

void DesktopWatch::showRatingRecord() {
    Q_EMIT ratingRecordRequested({});
}

void DesktopWatch::showRunLog() {
    Q_EMIT runLogRequested();
}

std::string DesktopWatch::statusMessage() const {
    return parts_.window.statusBar().partText(messagePart).toStdString();
}

void DesktopWatch::logShown(RunKind kind, const std::string& outcome) {
    if (parts_.journal != nullptr)
        parts_.journal->add(kind, parts_.state.sellerId, parts_.state.sellerNick, outcome);
}

void DesktopWatch::noteLapseOutsideRuns() {
    const AppState& state = parts_.state;
    if (!state.signInLapsed) {
        lapseLogged_ = false;
        return;
    }
    // A run or a batch says it in its own line.
    if (lapseLogged_ || collecting_ || state.collectionRunning || state.ratingBatch.running ||
        state.sellerId.empty())
        return;
    lapseLogged_ = true;
    logShown(RunKind::lapse, statusMessage());
}

void DesktopWatch::onCollectButtonClicked() {
    const AppState& state = parts_.state;
    // Pressed while something else went: the flow refused it.
    if (collecting_ || state.collectionRunning || state.ratingBatch.running || state.pickingUpIdentity)
        return;
    lapseLogged_ = state.signInLapsed;
    logShown(RunKind::button,
             runOutcomeText(statusMessage(), parts_.bothUnrated, parts_.buyerRated, marketNow()));
}

void DesktopWatch::collectBoth(bool scheduled) {
    AppState& state = parts_.state;
    if (collecting_ || state.collectionRunning || state.ratingBatch.running || state.pickingUpIdentity)
        return;
    QuietRuns* others = parts_.others != nullptr && parts_.others->anyToCollect() ? parts_.others : nullptr;
    // With other shops to collect, a shown shop known to be signed out waits for the seller there.
    const bool shown = !state.sellerId.empty() && !(others != nullptr && state.signInLapsed);
    if (!shown && others == nullptr)
        return;
    collecting_ = true;
    const std::map<std::string, bool> before = state.underLastDay;
    bool whole = true;
    Barrier barrier = Barrier::none;
    if (shown && scheduled && parts_.others != nullptr) {
        // Nobody asked for this one: the page on screen stays as the seller left it.
        whole = parts_.others->collectShown(state, parts_.bothUnrated, parts_.buyerRated, parts_.recorder,
                                            parts_.window.mainBrowser());
        barrier = state.lastRunBarrier;
        refreshTray();
    } else if (shown) {
        whole = collectBothLists(parts_.flow, state);
        barrier = state.lastRunBarrier;
        refreshTray();
    }
    const RunKind kind = scheduled ? RunKind::scheduled : RunKind::now;
    if (shown) {
        // A lapse met in the run is its line's; it is not told again as one of its own.
        lapseLogged_ = state.signInLapsed;
        logShown(kind, runOutcomeText(statusMessage(), parts_.bothUnrated, parts_.buyerRated, marketNow()));
    }
    const std::vector<OtherShopEnd> ends =
        others != nullptr ? others->collect() : std::vector<OtherShopEnd>{};
    if (parts_.journal != nullptr)
        for (const OtherShopEnd& end : ends)
            parts_.journal->add(kind, end.seller, end.nick, end.outcome);
    collecting_ = false;
    refreshTray();
    guard_->onRunEnded();
    const bool shownLapsed = shown && barrier != Barrier::none;
    if (others != nullptr) {
        // Each shop's lapse is its own: told once by name, and the schedule goes on for the rest.
        if (shownLapsed && parts_.others->noteLapsed(state.sellerId))
            tellShopLapsed(shownShop(), state.sellerNick, barrier);
        tellOtherShops(ends);
        const bool anyCollected =
            (shown && !shownLapsed) || std::any_of(ends.begin(), ends.end(), [](const OtherShopEnd& end) {
                return end.barrier == Barrier::none;
            });
        whole = whole && std::all_of(ends.begin(), ends.end(), [](const OtherShopEnd& end) {
                    return end.whole || end.barrier != Barrier::none;
                });
        barrier = anyCollected ? Barrier::none : Barrier::signIn;
    }
    if (!scheduled)
        return;
    const AutoRunEnd end = barrier == Barrier::signIn         ? AutoRunEnd::signIn
                           : barrier == Barrier::verification ? AutoRunEnd::verification
                           : whole                            ? AutoRunEnd::complete
                                                              : AutoRunEnd::incomplete;
    if (schedule_.onRunEnded(end, clock_.elapsed())) {
        if (others == nullptr)
            tellShortRun();
    } else if (shown && !shownLapsed) {
        tellLastDay(before);
    }
    arm();
}

void DesktopWatch::refreshTray() {
    const AppState& state = parts_.state;
    const DateTime now = marketNow();
    const OpenOrderCounts both = countOpenOrders(parts_.bothUnrated, now);
    const OpenOrderCounts buyer = countOpenOrders(parts_.buyerRated, now);
    QString text = QString::fromStdString(listSummaryText(both, buyer));
    if (state.sellerId.empty() || state.signInLapsed)
        text = QStringLiteral("未登录\n") + text;
    if (const std::string label = parts_.shopLabel ? parts_.shopLabel() : std::string(); !label.empty())
        text = QString::fromStdString(label) + QLatin1Char('\n') + text;
    if (parts_.otherShops)
        for (const std::string& line : parts_.otherShops())
            text += QLatin1Char('\n') + QString::fromStdString(line);
    tray_.setStatus(text, both.closingSoon + buyer.closingSoon > 0);
}

void DesktopWatch::checkClocks() {
    const std::int64_t missed = missedTime_.look(clock_.elapsed(), QDateTime::currentMSecsSinceEpoch());
    if (missed <= 0)
        return;
    asleepSinceInput_ += missed;
    schedule_.onTimeMissed(clock_.elapsed(), missed);
    arm();
}

void DesktopWatch::onPrepareForSleep(bool /*sleeping*/) {
    // Going to sleep: a last look, so that the one at waking counts the sleep alone. Woken: the
    // look that finds it, at once rather than at the next minute.
    checkClocks();
}

bool DesktopWatch::eventFilter(QObject* watched, QEvent* event) {
    if (isSellerInput(event->type())) {
        sinceInput_.restart();
        asleepSinceInput_ = 0;
    }
    return QObject::eventFilter(watched, event);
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
    if (tray_.isShown() && closeToTray()) {
        // Closing hides to the tray; the first time the seller is told where the program went.
        parts_.window.hide();
        ProgramSettings settings;
        if (!settings.value(QLatin1String(DesktopWatchSettings::closeNoticeKey), false).toBool()) {
            settings.setValue(QLatin1String(DesktopWatchSettings::closeNoticeKey), true);
            tray_.showMessage(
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
    // The guard's batch is part of its turn, which leaves a line of its own.
    if (!guard_->turnGoing())
        logShown(RunKind::batch, statusMessage());
    if (tellWhenBatchEnds_) {
        const RatingBatchState& batch = parts_.state.ratingBatch;
        tray_.showMessage(batchEndedNotice(batch.rated, batch.stopped),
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

QString DesktopWatch::batchEndedNotice(int rated, bool stopped) {
    return (stopped ? QStringLiteral("批量评价已停止（已评%1单）")
                    : QStringLiteral("批量评价已完成（已评%1单）"))
        .arg(rated);
}

void DesktopWatch::chooseAutoCollect(bool on) {
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::autoCollectKey), on);
    tray_.setAutoCollectChecked(on);
    {
        const QSignalBlocker quiet(autoCollectAction_);
        autoCollectAction_.setChecked(on);
    }
    setAutoCollect(on);
    Q_EMIT choicesChanged();
}

bool DesktopWatch::chooseAutostart(bool on) {
    const bool done = Autostart::forThisUser().setEnabled(on);
    tray_.setAutostartChecked(Autostart::forThisUser().isEnabled());
    Q_EMIT choicesChanged();
    return done;
}

int DesktopWatch::periodHours() {
    // Kept in minutes, as it always was; a period the file gives by hand is taken to the whole hour.
    const qint64 minutes =
        ProgramSettings().value(QLatin1String(DesktopWatchSettings::periodKey), 180).toLongLong();
    return static_cast<int>(std::clamp<qint64>((minutes + 30) / 60, 1, 24));
}

void DesktopWatch::choosePeriodHours(int hours) {
    hours = std::clamp(hours, 1, 24);
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::periodKey), hours * 60);
    schedule_.changePeriod(hours * 60 * AutoCollectSchedule::minute, clock_.elapsed());
    arm();
    Q_EMIT choicesChanged();
}

std::int64_t DesktopWatch::untilNextRun() const {
    return schedule_.delayFrom(clock_.elapsed());
}

bool DesktopWatch::closeToTray() {
    return ProgramSettings().value(QLatin1String(DesktopWatchSettings::closeToTrayKey), true).toBool();
}

void DesktopWatch::chooseCloseToTray(bool on) {
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::closeToTrayKey), on);
    // Without it, closing the window ends the program as it does without a tray.
    QApplication::setQuitOnLastWindowClosed(!(tray_.isShown() && on));
    Q_EMIT choicesChanged();
}

bool DesktopWatch::lastDayNoticeOn() {
    return ProgramSettings().value(QLatin1String(DesktopWatchSettings::lastDayNoticeKey), true).toBool();
}

void DesktopWatch::chooseLastDayNotice(bool on) {
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::lastDayNoticeKey), on);
    Q_EMIT choicesChanged();
}

void DesktopWatch::setAutoCollect(bool on) {
    schedule_.setEnabled(on, clock_.elapsed());
    arm();
}

void DesktopWatch::arm() {
    const std::int64_t delay = schedule_.delayFrom(clock_.elapsed());
    if (delay < 0) {
        due_.stop();
        return;
    }
    due_.start(static_cast<int>(std::min<std::int64_t>(delay, std::numeric_limits<int>::max())));
}

AutoCollectConditions DesktopWatch::conditionsNow() const {
    const AppState& state = parts_.state;
    AutoCollectConditions conditions;
    // Another shop to collect keeps the schedule going whatever the shop on screen stands at.
    const bool others = parts_.others != nullptr && parts_.others->anyToCollect();
    conditions.identityKnown = !state.sellerId.empty() || others;
    conditions.signInLapsed = state.signInLapsed && !others;
    conditions.collecting = collecting_ || state.collectionRunning || state.ratingBatch.running ||
                            state.pickingUpIdentity ||
                            (parts_.others != nullptr && parts_.others->collecting());
    conditions.ratingPageOpen = ratingPageOpen();
    conditions.idleMs = sinceInput_.elapsed() + asleepSinceInput_;
    return conditions;
}

void DesktopWatch::onDue() {
    const AutoCollectStep step = schedule_.onDue(clock_.elapsed(), conditionsNow());
    if (step == AutoCollectStep::collect) {
        collectBoth(true);
        return;
    }
    if (step == AutoCollectStep::off && schedule_.waitingForSignIn())
        tellShortRun();
    arm();
}

bool DesktopWatch::ratingPageOpen() const {
    const std::string address = parts_.window.mainBrowser().currentAddress();
    return stripScheme(address).rfind(ratingPageKey(), 0) == 0;
}

void DesktopWatch::tellShortRun() {
    const QString title = QStringLiteral("自动获取未完成");
    const Barrier barrier =
        parts_.state.lastRunBarrier == Barrier::verification ? Barrier::verification : Barrier::signIn;
    const QString text = QStringLiteral("自动获取未完成：") + QString::fromStdString(barrierAdvice(barrier));
    // One notice: the notification service where there is one (a tray's message goes to the same
    // service on most desktops), the tray's own balloon otherwise.
    if (!DesktopNotifier::notify(title, text))
        tray_.showMessage(title, text);
    refreshTray();
}

void DesktopWatch::tellLastDay(const std::map<std::string, bool>& before) {
    AppState& state = parts_.state;
    const DateTime now = marketNow();
    std::vector<std::string> entering =
        ordersEnteringLastDay(state, before, parts_.bothUnrated, now, NewOrders::unseen);
    const std::vector<std::string> buyer =
        ordersEnteringLastDay(state, before, parts_.buyerRated, now, NewOrders::unseen);
    entering.insert(entering.end(), buyer.begin(), buyer.end());
    if (entering.empty())
        return;
    // Kept before it is shown, so that no restart tells it again.
    if (parts_.recorder != nullptr)
        parts_.recorder->lastDayAnnounced(entering);
    notifyLastDay(shownShop(), parts_.shopLabel ? parts_.shopLabel() : std::string(), entering);
    logShown(RunKind::notice, lastDayNotice(entering).second);
}

void DesktopWatch::notifyLastDay(int shop, const std::string& label, const std::vector<std::string>& orders) {
    // Off, the orders are still kept as told: turning it on again tells only what comes after.
    if (!lastDayNoticeOn())
        return;
    auto [title, text] = lastDayNotice(orders);
    // With several shops the notice says whose orders they are.
    if (!label.empty())
        text = label + "：" + text;
    notifier_.notifyWithClick(QString::fromStdString(title), QString::fromStdString(text),
                              QStringLiteral("%1/%2").arg(shop).arg(QString::fromStdString(orders.front())));
    QApplication::alert(&parts_.window);
}

void DesktopWatch::tellShopLapsed(int shop, const std::string& nick, Barrier barrier) {
    const QString title = barrier == Barrier::verification ? QStringLiteral("店铺需要安全验证")
                                                           : QStringLiteral("店铺登录已失效");
    const QString text = QString::fromStdString(shopBarrierText(nick, barrier));
    if (!notifier_.notifyWithClick(title, text, QStringLiteral("%1/").arg(shop)))
        tray_.showMessage(title, text);
}

void DesktopWatch::tellOtherShops(const std::vector<OtherShopEnd>& ends) {
    for (const OtherShopEnd& end : ends) {
        if (end.barrier != Barrier::none) {
            if (end.lapseNew)
                tellShopLapsed(end.number, end.nick, end.barrier);
        } else if (!end.enteringLastDay.empty()) {
            notifyLastDay(end.number, "店铺“" + end.nick + "”", end.enteringLastDay);
            if (parts_.journal != nullptr)
                parts_.journal->add(RunKind::notice, end.seller, end.nick,
                                    lastDayNotice(end.enteringLastDay).second);
        }
    }
}

void DesktopWatch::onNoticeClicked(const QString& key) {
    // shop/order; a shop's own notice names no order.
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    const int shop = key.left(slash).toInt();
    const std::string order = key.mid(slash + 1).toStdString();
    if (shop != 0 && shop != shownShop() && parts_.showShop)
        parts_.showShop(shop);
    showWindow(order);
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
