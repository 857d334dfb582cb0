// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the program collects by itself: once a period, give or take a spread, and only while the
// seller and the program are both free for it.
#include <cstdint>
#include <functional>

namespace quelbrin {

// Everything the schedule must know at the moment it falls due.
struct AutoCollectConditions {
    bool identityKnown = false;
    bool signInLapsed = false;
    bool collecting = false;     // a run or a batch rating is going on
    bool ratingPageOpen = false; // the browser shows a rating page the seller may be filling in
    std::int64_t idleMs = 0;     // since the seller last touched the window
};

enum class AutoCollectStep {
    collect,    // start both runs now
    retryLater, // the moment was not right; due again after retryDelay
    off,        // not enabled, or waiting for the seller to sign in again
};

// How a scheduled run ended, as far as the schedule cares: incomplete when a page or a deal time
// could not be read (as when the network is not back yet after a sleep).
enum class AutoRunEnd { complete, incomplete, signIn, verification };

// The rhythm, in milliseconds: every three hours give or take ten minutes; five minutes later when
// the moment was not right; only after two minutes without the seller's hand on the window.
struct AutoCollectTimings {
    static constexpr std::int64_t minute = std::int64_t{60} * 1000;
    std::int64_t period = 180 * minute;
    std::int64_t minimumPeriod = 60 * minute;
    std::int64_t spread = 10 * minute;
    std::int64_t retryDelay = 5 * minute;
    std::int64_t idleNeeded = 2 * minute;
};

class AutoCollectSchedule {
public:
    static constexpr std::int64_t minute = AutoCollectTimings::minute;

    // jitter(limit) gives a whole number in [-limit, limit]; tests pass a fixed one.
    explicit AutoCollectSchedule(std::function<std::int64_t(std::int64_t)> jitter,
                                 AutoCollectTimings timings = {});

    // Periods under the minimum (an hour) are raised to it.
    void setPeriod(std::int64_t ms);
    // The seller chose another period: a run planned moves with it, as if planned with it, and
    // never into the past.
    void changePeriod(std::int64_t ms, std::int64_t now);
    std::int64_t period() const { return timings_.period; }

    // Turning it on plans the first run one period (with its spread) after now.
    void setEnabled(bool enabled, std::int64_t now);
    bool enabled() const { return enabled_; }
    // Quiet after a run that met a lapsed sign-in or a check, until the seller is through.
    bool waitingForSignIn() const { return waitingForSignIn_; }

    // When the next attempt is due, or -1 when none is planned.
    std::int64_t nextDue() const;
    // Milliseconds from now to the next attempt (0 when overdue), or -1 when none is planned.
    std::int64_t delayFrom(std::int64_t now) const;

    // Called when the attempt falls due; plans the following one.
    AutoCollectStep onDue(std::int64_t now, const AutoCollectConditions& conditions);
    // A scheduled run ended at now; true when the seller is to be told it ended short. After an
    // incomplete run the next attempt comes one retry delay later, once; a second one in a row
    // keeps the period.
    bool onRunEnded(AutoRunEnd end, std::int64_t now);
    // An identity was picked up: after a lapse the schedule starts again from now.
    void onSignedIn(std::int64_t now);
    // missed milliseconds passed that now's clock did not count (the machine slept) or the wall
    // clock was put forward: the planned attempt comes as much sooner, and one that fell due
    // meanwhile is due now. One attempt, however many periods were missed.
    void onTimeMissed(std::int64_t now, std::int64_t missed);

private:
    void planFrom(std::int64_t now);

    std::function<std::int64_t(std::int64_t)> jitter_;
    AutoCollectTimings timings_;
    std::int64_t due_ = -1;
    bool enabled_ = false;
    bool waitingForSignIn_ = false;
    bool retriedSoon_ = false;
};

// The schedule's clock (monotonic, Qt's timers) stops while the machine sleeps; the wall clock
// does not. Looking at both now and then tells how much time the first did not count.
class MissedTime {
public:
    // Less than this is timer slack, not sleep.
    static constexpr std::int64_t threshold = AutoCollectTimings::minute;

    // The milliseconds the wall clock moved beyond the monotonic one since the last look, or 0
    // (the first look, slack, or a wall clock put back).
    std::int64_t look(std::int64_t monotonicMs, std::int64_t wallMs);

private:
    bool looked_ = false;
    std::int64_t monotonic_ = 0;
    std::int64_t wall_ = 0;
};

} // namespace quelbrin
