// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/guardcontrol.h"

#include "app/activity.h"
#include "app/appstate.h"
#include "app/notices.h"
#include "app/programsettings.h"
#include "app/quietruns.h"
#include "app/runjournal.h"
#include "app/runschedule.h"
#include "app/singleinstance.h"
#include "browser/browser.h"
#include "flow/handlers.h"
#include "flow/runlog.h"
#include "orders/orderlistview.h"
#include "quelbrin/buildconfig.h"
#include "shell/commentbook.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/statusstrip.h"
#include "shell/trayicon.h"

#include <QActionGroup>
#include <QApplication>
#include <QPointer>
#include <QSignalBlocker>

namespace quelbrin {

namespace {

constexpr const char* noWordsText = "（不填写）";

QString shopKey(const std::string& sellerId, const char* name) {
    return QStringLiteral("lastDayGuard/%1/%2").arg(QString::fromStdString(sellerId), QLatin1String(name));
}

} // namespace

QString GuardSettingsKeys::enabled(const std::string& sellerId) {
    return shopKey(sellerId, "enabled");
}

QString GuardSettingsKeys::hours(const std::string& sellerId) {
    return shopKey(sellerId, "hours");
}

QString GuardSettingsKeys::comment(const std::string& sellerId) {
    return shopKey(sellerId, "comment");
}

GuardSettings readGuardSettings(const QSettings& settings, const std::string& sellerId) {
    GuardSettings guard;
    if (sellerId.empty())
        return guard;
    guard.on = settings.value(GuardSettingsKeys::enabled(sellerId), false).toBool();
    guard.hours =
        guardHoursOrDefault(settings.value(GuardSettingsKeys::hours(sellerId), defaultGuardHours).toInt());
    guard.comment = settings.value(GuardSettingsKeys::comment(sellerId)).toString().toStdString();
    return guard;
}

void writeGuardSettings(QSettings& settings, const std::string& sellerId, const GuardSettings& guard) {
    settings.setValue(GuardSettingsKeys::enabled(sellerId), guard.on);
    settings.setValue(GuardSettingsKeys::hours(sellerId), guardHoursOrDefault(guard.hours));
    settings.setValue(GuardSettingsKeys::comment(sellerId), QString::fromStdString(guard.comment));
}

GuardControl::GuardControl(Parts parts, QObject* parent)
    : QObject(parent), parts_(parts), timing_(parts_.schedule.idleNeeded()) {
    switch_.setText(QStringLiteral("临期自动好评"));
    switch_.setCheckable(true);
    switch_.setToolTip(QStringLiteral("本店铺的订单评价期限将尽时，以所选内容自动给出好评"));
    connect(&switch_, &QAction::toggled, this, [this](bool on) {
        GuardSettings guard = settings();
        guard.on = on;
        choose(guard);
    });

    hoursMenu_.setTitle(QStringLiteral("临期自动好评时限"));
    auto* hours = new QActionGroup(&hoursMenu_);
    for (const int choice : guardHourChoices) {
        QAction* action = hoursMenu_.addAction(QStringLiteral("剩余%1小时").arg(choice));
        action->setCheckable(true);
        action->setData(choice);
        hours->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] {
            GuardSettings guard = settings();
            guard.hours = choice;
            choose(guard);
        });
    }
    wordsMenu_.setTitle(QStringLiteral("临期自动好评内容"));
    // The saved comments may have changed in the rating dialog since.
    connect(&wordsMenu_, &QMenu::aboutToShow, this, &GuardControl::fillWordsMenu);
    fillWordsMenu();

    // Where 自动获取 is: the tray's menu after it, and the lists' menu.
    QMenu& trayMenu = parts_.tray.menu();
    QAction* before = nullptr;
    const QList<QAction*> actions = trayMenu.actions();
    for (qsizetype i = 0; i + 1 < actions.size(); ++i)
        if (actions[i]->text() == QStringLiteral("自动获取"))
            before = actions[i + 1];
    trayMenu.insertActions(before, {&switch_, hoursMenu_.menuAction(), wordsMenu_.menuAction()});
    for (OrderListView* list : {&parts_.window.bothUnratedList(), &parts_.window.buyerRatedList()})
        for (QAction* action : {&switch_, hoursMenu_.menuAction(), wordsMenu_.menuAction()})
            list->addMenuAction(action);

    // A page load may bring another shop, or the same one signed in again after a lapse.
    connect(&parts_.window.mainBrowser(), &Browser::pageLoaded, this, [this] {
        const AppState& state = parts_.state;
        if (!state.sellerId.empty() && !state.signInLapsed && timing_.waitingForSignIn())
            timing_.onSignedIn();
        if (state.sellerId != shownSeller_)
            refreshActions();
    });
    std::int64_t tick = AutoCollectTimings::minute;
    if constexpr (build::simulatorBuild)
        if (const auto shortened =
                ProgramSettings().value(QLatin1String(GuardSettingsKeys::testTickKey)).toLongLong();
            shortened > 0)
            tick = shortened;
    tick_.setInterval(static_cast<int>(tick));
    connect(&tick_, &QTimer::timeout, this, &GuardControl::lookNow);
    tick_.start();
    refreshActions();
}

GuardSettings GuardControl::settings() const {
    return readGuardSettings(ProgramSettings(), parts_.state.sellerId);
}

void GuardControl::refreshActions() {
    shownSeller_ = parts_.state.sellerId;
    const bool shop = !shownSeller_.empty();
    const GuardSettings guard = settings();
    {
        const QSignalBlocker quiet(switch_);
        switch_.setChecked(guard.on);
    }
    for (QAction* action : {&switch_, hoursMenu_.menuAction(), wordsMenu_.menuAction()})
        action->setEnabled(shop);
    for (QAction* action : hoursMenu_.actions())
        action->setChecked(action->data().toInt() == guard.hours);
}

void GuardControl::choose(const GuardSettings& guard) {
    if (parts_.state.sellerId.empty())
        return refreshActions();
    chooseFor(parts_.state.sellerId, guard);
}

void GuardControl::chooseFor(const std::string& sellerId, const GuardSettings& guard) {
    if (sellerId.empty())
        return;
    ProgramSettings settings;
    writeGuardSettings(settings, sellerId, guard);
    refreshActions();
    Q_EMIT settingsChanged();
    // Switched on with an order already in its last hours: not a minute later, whichever shop.
    if (guard.on)
        QTimer::singleShot(0, this, &GuardControl::lookNow);
}

void GuardControl::fillWordsMenu() {
    wordsMenu_.clear();
    qDeleteAll(wordsMenu_.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    ProgramSettings stored;
    const QString chosen = QString::fromStdString(readGuardSettings(stored, parts_.state.sellerId).comment);
    QStringList choices{QString()};
    choices += CommentBook(stored).comments();
    auto* group = new QActionGroup(&wordsMenu_);
    for (const QString& words : choices) {
        QAction* action = wordsMenu_.addAction(words.isEmpty() ? QString::fromUtf8(noWordsText) : words);
        action->setCheckable(true);
        action->setChecked(words == chosen);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, words] {
            GuardSettings guard = settings();
            guard.comment = words.toStdString();
            choose(guard);
        });
    }
}

void GuardControl::onRunEnded() {
    // After the run's own handler has returned.
    QTimer::singleShot(0, this, &GuardControl::lookNow);
}

void GuardControl::lookNow() {
    // A dialog open (the seller's own batch about to start, say) is the seller at work too.
    if (parts_.activity.holds(Doing::guarding) || QApplication::activeModalWidget() != nullptr)
        return;
    const AutoCollectConditions conditions = parts_.schedule.conditionsNow();
    const bool shownDue = timing_.onOccasion(settings().on, conditions) == GuardStep::act;
    const bool othersDue = parts_.others != nullptr && timing_.momentRight(conditions);
    if (!shownDue && !othersDue)
        return;
    // Nothing else starts meanwhile, and no shop is switched under the turn.
    const Activity::Acting acting(parts_.activity, Doing::guarding);
    QPointer<GuardControl> self(this);
    if (shownDue)
        lookShown();
    // The program may have ended while a batch waited.
    if (self && othersDue)
        lookOthers();
}

void GuardControl::lookShown() {
    const GuardSettings guard = settings();
    const std::string nick = parts_.state.sellerNick;
    QPointer<GuardControl> self(this);
    QPointer<RateOrdersButton> button(&parts_.window.rateOrdersButton());
    FlowHandlers& flow = parts_.flow;
    const std::string seller = parts_.state.sellerId;
    // What the batch said at its end, orders held back and why included, for the log's line.
    std::string batchSummary;
    MainWindow& window = parts_.window;
    // The batch shows as the seller's own does: the button reads 停止 and stops it.
    const GuardTurn turn = flow.onGuardTurn(
        guard, [&flow, &batchSummary, &window, button, seller](const RatingRequest& request) {
            if (button)
                button->setRunning(true);
            // What the seller switches or sets while the batch waits on its pages holds for every order
            // still to come.
            RatingRequest live = request;
            live.guardNow = [seller] { return readGuardSettings(ProgramSettings(), seller); };
            flow.onRateOrders(live);
            if (button)
                button->setRunning(false);
            batchSummary = window.statusBar().partText(messagePart).toStdString();
        });
    if (!self)
        return;
    const std::vector<GuardNotice> notices = timing_.onTurnTaken(turn, nick, guard.hours);
    for (const GuardNotice& notice : notices)
        parts_.notices.guard(notice, seller);
    std::string text = guardTurnText(turn, !notices.empty());
    if (!batchSummary.empty())
        text += (text.empty() ? "" : "。") + batchSummary;
    if (!text.empty() && parts_.journal != nullptr)
        parts_.journal->add(RunKind::guard, seller, nick, text);
}

void GuardControl::lookOthers() {
    QPointer<GuardControl> self(this);
    const std::vector<OtherShopGuard> turns = parts_.others->guard(
        [](const std::string& seller) { return readGuardSettings(ProgramSettings(), seller); });
    if (!self)
        return;
    for (const OtherShopGuard& other : turns) {
        // As the shown shop's: rated ones told with the shop's name, a lapse told once.
        const bool told = other.turn.barrier != Barrier::none && other.lapseNew;
        if (other.turn.rated > 0)
            parts_.notices.guard({guardTitle,
                                  guardRatedNotice(static_cast<std::size_t>(other.turn.rated), other.nick,
                                                   other.settings.hours),
                                  true},
                                 other.seller);
        if (told)
            parts_.notices.guard({guardStoppedTitle, std::string(guardStoppedTitle) + "：" +
                                                         shopBarrierText(other.nick, other.turn.barrier)},
                                 other.seller);
        std::string text = guardTurnText(other.turn, told);
        if (!other.summary.empty())
            text += (text.empty() ? "" : "。") + other.summary;
        if (!text.empty() && parts_.journal != nullptr)
            parts_.journal->add(RunKind::guard, other.seller, other.nick, text);
    }
}

} // namespace quelbrin
