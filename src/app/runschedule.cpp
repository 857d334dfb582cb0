// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runschedule.h"

#include "app/activity.h"
#include "app/appstate.h"
#include "app/notices.h"
#include "app/programsettings.h"
#include "app/runs.h"
#include "browser/browser.h"
#include "market/addresses.h"
#include "market/readers.h"
#include "quelbrin/buildconfig.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace quelbrin {
namespace {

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

RunSchedule::RunSchedule(Parts parts, QObject* parent)
    : QObject(parent), parts_(parts), schedule_(randomJitter) {
    const ProgramSettings settings;
    schedule_.setPeriod(std::int64_t{periodHours()} * 60 * AutoCollectSchedule::minute);
    if constexpr (build::simulatorBuild) {
        // Tests shorten the whole rhythm; the seller build keeps an hour at least.
        const qint64 idle = settings.value(QLatin1String(DesktopWatchSettings::testIdleKey), -1).toLongLong();
        if (idle >= 0)
            idleNeeded_ = idle;
        if (const auto period =
                settings.value(QLatin1String(DesktopWatchSettings::testPeriodKey)).toLongLong();
            period > 0)
            schedule_ =
                AutoCollectSchedule(randomJitter, {period, period, 0, period / 2, std::max<qint64>(idle, 0)});
    }
    clock_.start();
    sinceInput_.start();
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &RunSchedule::onDue);
    // Qt's timers stand still while the machine sleeps. logind says when it wakes, where there is
    // logind; the wall clock, looked at each minute, tells it everywhere else.
    checkClocks();
    minute_.setInterval(static_cast<int>(AutoCollectSchedule::minute));
    connect(&minute_, &QTimer::timeout, this, &RunSchedule::checkClocks);
    minute_.start();
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
    // Connected after the flow, so a page load is seen as the flow left it: an identity picked up
    // again ends the quiet after a lapse.
    connect(&parts_.shownBrowser, &Browser::pageLoaded, this, [this] {
        const AppState& state = parts_.state;
        if (!state.sellerId.empty() && !state.signInLapsed && schedule_.waitingForSignIn()) {
            schedule_.onSignedIn(clock_.elapsed());
            arm();
        }
    });
    QCoreApplication::instance()->installEventFilter(this);
    schedule_.setEnabled(enabledChosen(), clock_.elapsed());
    arm();
}

RunSchedule::~RunSchedule() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool RunSchedule::enabledChosen() {
    return ProgramSettings().value(QLatin1String(DesktopWatchSettings::autoCollectKey), false).toBool();
}

void RunSchedule::chooseEnabled(bool on) {
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::autoCollectKey), on);
    schedule_.setEnabled(on, clock_.elapsed());
    arm();
    Q_EMIT enabledChanged(on);
}

int RunSchedule::periodHours() {
    // Kept in minutes, as it always was; a period the file gives by hand is taken to the whole hour.
    const qint64 minutes =
        ProgramSettings().value(QLatin1String(DesktopWatchSettings::periodKey), 180).toLongLong();
    return static_cast<int>(std::clamp<qint64>((minutes + 30) / 60, 1, 24));
}

void RunSchedule::choosePeriodHours(int hours) {
    hours = std::clamp(hours, 1, 24);
    ProgramSettings().setValue(QLatin1String(DesktopWatchSettings::periodKey), hours * 60);
    schedule_.changePeriod(std::int64_t{hours} * 60 * AutoCollectSchedule::minute, clock_.elapsed());
    arm();
    Q_EMIT periodChanged();
}

std::int64_t RunSchedule::untilNextRun() const {
    return schedule_.delayFrom(clock_.elapsed());
}

void RunSchedule::checkClocks() {
    const std::int64_t missed = missedTime_.look(clock_.elapsed(), QDateTime::currentMSecsSinceEpoch());
    if (missed <= 0)
        return;
    asleepSinceInput_ += missed;
    schedule_.onTimeMissed(clock_.elapsed(), missed);
    arm();
}

void RunSchedule::onPrepareForSleep(bool /*sleeping*/) {
    // Going to sleep: a last look, so that the one at waking counts the sleep alone. Woken: the
    // look that finds it, at once rather than at the next minute.
    checkClocks();
}

bool RunSchedule::eventFilter(QObject* watched, QEvent* event) {
    if (isSellerInput(event->type())) {
        sinceInput_.restart();
        asleepSinceInput_ = 0;
    }
    return QObject::eventFilter(watched, event);
}

void RunSchedule::arm() {
    const std::int64_t delay = schedule_.delayFrom(clock_.elapsed());
    if (delay < 0) {
        due_.stop();
        return;
    }
    due_.start(static_cast<int>(std::min<std::int64_t>(delay, std::numeric_limits<int>::max())));
}

AutoCollectConditions RunSchedule::conditionsNow() const {
    const AppState& state = parts_.state;
    AutoCollectConditions conditions;
    // Another shop to collect keeps the schedule going whatever the shop on screen stands at.
    const bool others = parts_.runs.othersToCollect();
    conditions.identityKnown = !state.sellerId.empty() || others;
    conditions.signInLapsed = state.signInLapsed && !others;
    conditions.collecting = parts_.activity.busy();
    conditions.ratingPageOpen = ratingPageOpen();
    conditions.idleMs = sinceInput_.elapsed() + asleepSinceInput_;
    return conditions;
}

void RunSchedule::onDue() {
    const AutoCollectStep step = schedule_.onDue(clock_.elapsed(), conditionsNow());
    if (step == AutoCollectStep::collect) {
        const RunEnd end = parts_.runs.collect(true);
        if (end.ran) {
            if (schedule_.onRunEnded(end.end, clock_.elapsed())) {
                if (!end.severalShops)
                    parts_.notices.shortRun(parts_.state.lastRunBarrier);
            } else if (end.shownCollected) {
                parts_.runs.tellLastDay(end.lastDayBefore);
            }
        }
        arm();
        return;
    }
    if (step == AutoCollectStep::off && schedule_.waitingForSignIn())
        parts_.notices.shortRun(parts_.state.lastRunBarrier);
    arm();
}

bool RunSchedule::ratingPageOpen() const {
    const std::string address = parts_.shownBrowser.currentAddress();
    return stripScheme(address).rfind(ratingPageKey(), 0) == 0;
}

} // namespace quelbrin
