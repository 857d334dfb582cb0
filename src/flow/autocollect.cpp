// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/autocollect.h"

#include <algorithm>
#include <utility>

namespace quelbrin {

AutoCollectSchedule::AutoCollectSchedule(std::function<std::int64_t(std::int64_t)> jitter,
                                         AutoCollectTimings timings)
    : jitter_(std::move(jitter)), timings_(timings) {
    setPeriod(timings_.period);
}

void AutoCollectSchedule::setPeriod(std::int64_t ms) {
    timings_.period = std::max(ms, timings_.minimumPeriod);
}

void AutoCollectSchedule::changePeriod(std::int64_t ms, std::int64_t now) {
    const std::int64_t old = timings_.period;
    setPeriod(ms);
    if (due_ >= 0)
        due_ = std::max(now, due_ - old + timings_.period);
}

void AutoCollectSchedule::setEnabled(bool enabled, std::int64_t now) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    due_ = -1;
    if (enabled_)
        planFrom(now);
}

std::int64_t AutoCollectSchedule::nextDue() const {
    return enabled_ && !waitingForSignIn_ ? due_ : -1;
}

std::int64_t AutoCollectSchedule::delayFrom(std::int64_t now) const {
    const std::int64_t due = nextDue();
    return due < 0 ? -1 : std::max<std::int64_t>(0, due - now);
}

AutoCollectStep AutoCollectSchedule::onDue(std::int64_t now, const AutoCollectConditions& conditions) {
    if (nextDue() < 0)
        return AutoCollectStep::off;
    if (conditions.signInLapsed) {
        waitingForSignIn_ = true;
        return AutoCollectStep::off;
    }
    const bool free = conditions.identityKnown && !conditions.collecting && !conditions.ratingPageOpen &&
                      conditions.idleMs >= timings_.idleNeeded;
    if (!free) {
        due_ = now + timings_.retryDelay;
        return AutoCollectStep::retryLater;
    }
    planFrom(now);
    return AutoCollectStep::collect;
}

bool AutoCollectSchedule::onRunEnded(AutoRunEnd end, std::int64_t now) {
    if (end == AutoRunEnd::incomplete && !retriedSoon_ && due_ >= 0)
        due_ = now + timings_.retryDelay;
    retriedSoon_ = end == AutoRunEnd::incomplete && !retriedSoon_;
    if (end != AutoRunEnd::signIn && end != AutoRunEnd::verification)
        return false;
    // One notice for the lapse; the next run waits until the seller is back.
    const bool tell = !waitingForSignIn_;
    waitingForSignIn_ = true;
    return tell;
}

void AutoCollectSchedule::onSignedIn(std::int64_t now) {
    if (!waitingForSignIn_)
        return;
    waitingForSignIn_ = false;
    if (enabled_)
        planFrom(now);
}

void AutoCollectSchedule::onTimeMissed(std::int64_t now, std::int64_t missed) {
    if (due_ < 0 || missed <= 0)
        return;
    due_ = std::max(now, due_ - missed);
}

std::int64_t MissedTime::look(std::int64_t monotonicMs, std::int64_t wallMs) {
    const std::int64_t missed = (wallMs - wall_) - (monotonicMs - monotonic_);
    const bool first = !looked_;
    looked_ = true;
    monotonic_ = monotonicMs;
    wall_ = wallMs;
    return first || missed < threshold ? 0 : missed;
}

void AutoCollectSchedule::planFrom(std::int64_t now) {
    const std::int64_t spread = timings_.spread;
    due_ = now + timings_.period + std::clamp(jitter_(spread), -spread, spread);
}

} // namespace quelbrin
