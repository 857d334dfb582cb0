// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything between the application object and the message loop: the global record, the main
// window with its wiring, and the clean-up at program end.
#include "app/appstate.h"
#include "app/mainbrowserport.h"
#include "app/startoptions.h"
#include "shell/qteventpump.h"
#include "shell/windowcontrols.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace quelbrin {

class Activity;
class DesktopWatch;
class FlowHandlers;
class GuardControl;
class Notices;
class Runs;
class RunSchedule;
class TrayIcon;
class HeapTrimmer;
class ListRecorder;
class RatingRecordSource;
class RatingRecordWindow;
class RunJournal;
class RunLogWindow;
class SettingsBridge;
class SettingsWindow;
class OrderKeeper;
class StoreWriter;
class MainWindow;
class OrderRows;
class PopupRouter;
class ShopDesk;
class QuietRuns;

// What the page flow is built over.
struct ShellParts {
    AppState& state;
    BrowserPort& mainBrowser;
    ControlsPort& controls;
    EventPump& pump;
    OrderRows& bothUnratedList;
    OrderRows& buyerRatedList;
    ListRecorder* recorder = nullptr;
    // Whose cookies each read outside the browser carries: the shop on screen when it starts.
    ShopDesk* shops = nullptr;
};

using FlowFactory = std::function<std::unique_ptr<FlowHandlers>(const ShellParts&)>;

class Session : public QObject {
    Q_OBJECT
public:
    // Creates the record and the lock record, registers the clean-up for the end of the program,
    // opens the main window and runs its created event.
    explicit Session(const FlowFactory& makeFlow, const StartOptions& options = {});
    // The most the browser profile's in-memory page cache holds.
    static constexpr int httpCacheBytes = 8 * 1024 * 1024;
    ~Session() override;

    AppState& state() { return state_; }
    const StartOptions& startOptions() const { return options_; }
    MainWindow& mainWindow() const { return *window_; }
    PopupRouter& popups() const { return *popups_; }
    DesktopWatch& desktopWatch() const { return *watch_; }
    Activity& activity() const { return *activity_; }
    Runs& runs() const { return *runs_; }
    RunSchedule& schedule() const { return *schedule_; }
    Notices& notices() const { return *notices_; }
    // The last-day guard of every shop.
    GuardControl& guard() const { return *guard_; }
    HeapTrimmer& heapTrimmer() const { return *trimmer_; }
    ShopDesk& shops() const { return *shops_; }
    bool released() const { return released_; }
    // Returns once every change to the lists so far is in the store.
    void flushStore();
    // Opens 评价记录, or brings it to the front with the record read anew.
    // At the lines of a shop's seller, when one is named.
    void showRatingRecord(const QString& seller = {});
    // Null until it was first opened.
    RatingRecordWindow* ratingRecordWindow() const { return recordWindow_.get(); }
    // Opens 运行记录, or brings it to the front with the log read anew.
    void showRunLog();
    RunLogWindow* runLogWindow() const { return runLogWindow_.get(); }
    RunJournal& journal() const { return *journal_; }
    // Opens 设置, or brings it to the front.
    void showSettings();
    SettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
    // Where the store and the browser profile live: the user's application data folder.
    static QString dataFolder();

    void onMainWindowCreated();
    // Runs once, at program end.
    void releaseAtExit();

private:
    // Freed heap goes back to the system a few seconds after the last page, popup or list change.
    void trimAfterActivity();

    AppState state_;
    StartOptions options_;
    bool released_ = false;
    std::unique_ptr<StoreWriter> store_;
    std::unique_ptr<Activity> activity_;
    std::unique_ptr<ShopDesk> shops_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowControls> controls_;
    QtEventPump pump_;
    std::unique_ptr<MainBrowserPort> browserPort_;
    std::unique_ptr<OrderKeeper> keeper_;
    std::unique_ptr<FlowHandlers> flow_;
    std::unique_ptr<PopupRouter> popups_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<Notices> notices_;
    std::unique_ptr<QuietRuns> others_;
    std::unique_ptr<Runs> runs_;
    std::unique_ptr<RunSchedule> schedule_;
    std::unique_ptr<GuardControl> guard_;
    std::unique_ptr<DesktopWatch> watch_;
    std::unique_ptr<HeapTrimmer> trimmer_;
    std::unique_ptr<RatingRecordSource> recordSource_;
    std::unique_ptr<RatingRecordWindow> recordWindow_;
    std::unique_ptr<RunJournal> journal_;
    std::unique_ptr<RunLogWindow> runLogWindow_;
    std::unique_ptr<SettingsBridge> settings_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
};

// The whole program: command line, engine flags, application object, session, message loop.
int runProgram(int argc, char* argv[]);

} // namespace quelbrin
