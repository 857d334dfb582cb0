// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runs: which shops a run takes and in what order (the one on screen, then the others out of
// sight), what its end means for the schedule, the lines each run and batch leaves in 运行记录,
// and the notices a run's end gives.
#include "flow/autocollect.h"

#include <QObject>

#include <map>
#include <string>

namespace quelbrin {

class Activity;
class FlowHandlers;
class ListRecorder;
class MainWindow;
class Notices;
class OrderRows;
class QuietRuns;
class RunJournal;
class ShopDesk;
struct AppState;
enum class RunKind;

// How a run went, for the schedule.
struct RunEnd {
    bool ran = false;
    AutoRunEnd end = AutoRunEnd::complete;
    // Other shops were taken along: a lapse was told by the shop's name already.
    bool severalShops = false;
    // The shop on screen was collected and did not lapse: its orders entering their last day
    // are told once the schedule has the run's end.
    bool shownCollected = false;
    std::map<std::string, bool> lastDayBefore;
};

class Runs : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        FlowHandlers& flow;
        AppState& state;
        OrderRows& bothUnrated;
        OrderRows& buyerRated;
        Activity& activity;
        Notices& notices;
        ShopDesk& shops;
        QuietRuns& others;
        // Where the notices given are kept before they are shown; none keeps nothing.
        ListRecorder* recorder = nullptr;
        // Where each run, batch and lapse leaves its line; none keeps no log.
        RunJournal* journal = nullptr;
    };
    explicit Runs(Parts parts, QObject* parent = nullptr);

    // Both lists of the shop on screen, then every other shop's, out of sight. A scheduled run
    // leaves the page on screen as the seller left it. Nothing when anything acts already.
    RunEnd collect(bool scheduled);
    // There is a shop to collect: the one on screen signed in, or another.
    bool anyToCollect() const;
    // A shop not on screen to collect.
    bool othersToCollect() const;
    // Orders of the shop on screen that entered their last day since before: kept, then told.
    void tellLastDay(const std::map<std::string, bool>& before);

Q_SIGNALS:
    // A run started here is over; the guard may take its turn.
    void runEnded();

private:
    // 获取 pressed, after the run it started: its line.
    void onCollectButtonClicked();
    void onBatchRunningChanged(bool running);
    // A line for the shop on screen, ending in what the status bar says now.
    void logShown(RunKind kind, const std::string& outcome);
    std::string statusMessage() const;
    // The shop on screen met a sign-in or check page outside any run: its line, once per lapse.
    void noteLapseOutsideRuns();

    Parts parts_;
    bool lapseLogged_ = false;
};

} // namespace quelbrin
