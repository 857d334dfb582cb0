// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the program acts by itself: the scheduled run and the moment a guard turn may take. It
// watches both clocks (a sleep, or a clock put forward, brings the planned run forward) and the
// seller's hand on the program, and asks whether anything acts already.
#include "flow/autocollect.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace quelbrin {

class Activity;
class Browser;
class Notices;
class Runs;
struct AppState;

class RunSchedule : public QObject {
    Q_OBJECT
public:
    struct Parts {
        Browser& shownBrowser;
        const AppState& state;
        Activity& activity;
        Runs& runs;
        Notices& notices;
    };
    explicit RunSchedule(Parts parts, QObject* parent = nullptr);
    ~RunSchedule() override;

    const AutoCollectSchedule& plan() const { return schedule_; }
    // The moment as the schedule and the guard judge it.
    AutoCollectConditions conditionsNow() const;
    // How long the seller must have left the program alone before it acts by itself.
    std::int64_t idleNeeded() const { return idleNeeded_; }

    // 自动获取, as kept in the settings.
    static bool enabledChosen();
    void chooseEnabled(bool on);
    static int periodHours();
    // The planned run moves with the period.
    void choosePeriodHours(int hours);
    // Milliseconds to the planned run, or -1 when none is planned.
    std::int64_t untilNextRun() const;

Q_SIGNALS:
    void enabledChanged(bool on);
    void periodChanged();

protected:
    // Seller input anywhere in the program, for the idle time; nothing is taken away.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm();
    void onDue();
    bool ratingPageOpen() const;
    // Both clocks looked at.
    void checkClocks();
    Q_SLOT void onPrepareForSleep(bool sleeping);

    Parts parts_;
    AutoCollectSchedule schedule_;
    std::int64_t idleNeeded_ = AutoCollectTimings{}.idleNeeded;
    QTimer due_;
    QElapsedTimer sinceInput_;
    QElapsedTimer clock_;
    MissedTime missedTime_;
    QTimer minute_;
    // Time asleep since the seller's last touch, which sinceInput_ (monotonic) does not count.
    std::int64_t asleepSinceInput_ = 0;
};

} // namespace quelbrin
