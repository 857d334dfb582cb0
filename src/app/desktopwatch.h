// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program while its window is out of sight: the tray icon with the counts, collecting on a
// schedule, closing to the tray, starting with the desktop. Without a tray the window behaves as it
// always did and closing it quits; scheduled collection still runs while the window is open.
//
// It is the one place that decides what a close does. A close during a rating batch stops the batch
// after the order in hand, with a tray or without: with one the window hides at once and the tray
// says how the batch ended; without one the window stays until the batch is over, then closes.
// 退出 in the tray menu stops a batch the same way before the program ends.
#include "app/guardcontrol.h"
#include "app/quietruns.h"
#include "flow/autocollect.h"
#include "shell/desktopnotifier.h"
#include "shell/trayicon.h"
#include "store/orderstore.h"

#include <QAction>
#include <QElapsedTimer>
#include <QObject>

#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quelbrin {

class FlowHandlers;
class ListRecorder;
class RunJournal;
class MainWindow;
class OrderRows;
class OrderListView;
struct AppState;
class ControlsPort;

// Settings keys, and the timings a simulator build lets tests shorten.
struct DesktopWatchSettings {
    static constexpr const char* autoCollectKey = "autoCollect/enabled";
    static constexpr const char* periodKey = "autoCollect/periodMinutes";
    static constexpr const char* closeNoticeKey = "tray/closeNoticeShown";
    // On by default, as closing always hid the window where there is a tray.
    static constexpr const char* closeToTrayKey = "tray/closeToTray";
    // The notice of orders entering their last day; on by default.
    static constexpr const char* lastDayNoticeKey = "notices/lastDay";
    // Simulator builds only: whole timings in milliseconds for end-to-end tests.
    static constexpr const char* testPeriodKey = "autoCollect/testPeriodMs";
    static constexpr const char* testIdleKey = "autoCollect/testIdleMs";
};

class DesktopWatch : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        FlowHandlers& flow;
        AppState& state;
        ControlsPort& controls;
        OrderRows& bothUnrated;
        OrderRows& buyerRated;
        // Where the notices given are kept, before they are shown.
        ListRecorder* recorder = nullptr;
        // With several shops: the shown one's name for notices and the tray (empty with one), and
        // a line of counts for each of the others.
        std::function<std::string()> shopLabel = {};
        std::function<std::vector<std::string>()> otherShops = {};
        // With several shops: those not on screen, collected after the shown one; the number of
        // the shown one; and a switch to another, false when it was refused.
        QuietRuns* others = nullptr;
        std::function<int()> shownShop = {};
        std::function<bool(int)> showShop = {};
        // Where each run, batch, lapse and notice leaves its line; none keeps no log.
        RunJournal* journal = nullptr;
    };
    explicit DesktopWatch(Parts parts, QObject* parent = nullptr);
    ~DesktopWatch() override;

    // Shows the window, or leaves it hidden in the tray when asked to start minimized and the
    // desktop has a tray.
    void start(bool minimized);

    TrayIcon& tray() { return tray_; }
    // 自动获取 in the lists' menu, for desktops without a tray; ticked as the tray's is.
    QAction& autoCollectAction() { return autoCollectAction_; }
    // 运行记录 in the lists' menu.
    QAction& runLogAction() { return runLogAction_; }
    // 设置… in the lists' menu, with Ctrl+, in the window.
    QAction& settingsAction() { return settingsAction_; }
    const AutoCollectSchedule& schedule() const { return schedule_; }
    // The last-day guard of the shop signed in.
    GuardControl& guard() { return *guard_; }
    // Brings the window to the front; with order, selects that order's row.
    void showWindow(const std::string& order = {});
    // Opens 评价记录 (asks for it: the session, which holds the store, opens it).
    Q_SLOT void showRatingRecord();
    // Opens 运行记录 (asks for it, as for 评价记录).
    Q_SLOT void showRunLog();
    // Both lists collected now, one after the other, as the buttons collect them; then every other
    // shop's, out of sight.
    void collectBoth(bool scheduled);
    // A run started here (a schedule's or 立即获取's) is going.
    bool collecting() const { return collecting_; }
    // The counts in the tray, from the lists at the present moment.
    void refreshTray();

    // The seller's choices, made in the tray, the lists' menu or 设置: each kept, and every place
    // that shows it told (choicesChanged).
    void chooseAutoCollect(bool on);
    // False, with the entry as it was, when the folder refused.
    bool chooseAutostart(bool on);
    static int periodHours();
    // The planned run moves with the period.
    void choosePeriodHours(int hours);
    // Milliseconds to the planned run, or -1 when none is planned.
    std::int64_t untilNextRun() const;
    static bool closeToTray();
    void chooseCloseToTray(bool on);
    static bool lastDayNoticeOn();
    void chooseLastDayNotice(bool on);

    // The tray's notice when a batch the window's close or 退出 stopped is over.
    static QString batchEndedNotice(int rated, bool stopped);

Q_SIGNALS:
    // At the lines of a shop's seller; every shop's for an empty one.
    void ratingRecordRequested(const QString& seller);
    void runLogRequested();
    void settingsRequested();
    // A choice changed, wherever it was made.
    void choicesChanged();

protected:
    // Seller input anywhere in the program, for the schedule's idle time; nothing is taken away.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a close of the window does: true when the window stays (hidden to the tray, or open
    // until the batch is over).
    bool onCloseRequested();
    void onBatchRunningChanged(bool running);
    // 获取 pressed, after the run it started: its line.
    void onCollectButtonClicked();
    void setAutoCollect(bool on);
    void arm();
    void onDue();
    // The moment as the schedule and the guard judge it.
    AutoCollectConditions conditionsNow() const;
    bool ratingPageOpen() const;
    void tellShortRun();
    void tellLastDay(const std::map<std::string, bool>& before);
    // With several shops: the lapse of a shop's sign-in, once; each shop's orders entering their
    // last day.
    void tellShopLapsed(int shop, const std::string& nick, Barrier barrier);
    void tellOtherShops(const std::vector<OtherShopEnd>& ends);
    void notifyLastDay(int shop, const std::string& label, const std::vector<std::string>& orders);
    // A notice clicked: its shop shown, and its order selected.
    void onNoticeClicked(const QString& key);
    // A line in the log for the shop on screen, ending in what the status bar says now.
    void logShown(RunKind kind, const std::string& outcome);
    std::string statusMessage() const;
    // The shop on screen met a sign-in or check page outside any run: its line, once per lapse.
    void noteLapseOutsideRuns();
    int shownShop() const { return parts_.shownShop ? parts_.shownShop() : 0; }
    void quit();
    // Both clocks looked at: a sleep (or a clock put forward) brings the planned run forward.
    void checkClocks();
    Q_SLOT void onPrepareForSleep(bool sleeping);

    Parts parts_;
    TrayIcon tray_;
    QAction autoCollectAction_;
    QAction runLogAction_;
    QAction settingsAction_;
    DesktopNotifier notifier_;
    AutoCollectSchedule schedule_;
    QTimer due_;
    QElapsedTimer sinceInput_;
    QElapsedTimer clock_;
    MissedTime missedTime_;
    QTimer minute_;
    // Time asleep since the seller's last touch, which sinceInput_ (monotonic) does not count.
    std::int64_t asleepSinceInput_ = 0;
    bool quitting_ = false;
    bool collecting_ = false;
    bool lapseLogged_ = false;
    // A close or 退出 stopped the running batch: what follows once it is over.
    bool tellWhenBatchEnds_ = false;
    bool closeWhenBatchEnds_ = false;
    bool quitWhenBatchEnds_ = false;
    std::unique_ptr<GuardControl> guard_;
};

} // namespace quelbrin
