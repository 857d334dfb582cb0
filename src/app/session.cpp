// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

#include "app/activity.h"
#include "app/desktopwatch.h"
#include "app/engineflags.h"
#include "app/exclusioncontrol.h"
#include "app/guardcontrol.h"
#include "app/heaptrimmer.h"
#include "app/notices.h"
#include "app/programsettings.h"
#include "app/quietruns.h"
#include "app/runjournal.h"
#include "app/runs.h"
#include "app/runschedule.h"
#include "app/settingsbridge.h"
#include "app/shopdesk.h"
#include "app/singleinstance.h"
#include "app/storedrecord.h"
#include "app/windowplace.h"
#include "app/wiring.h"
#include "browser/browser.h"
#include "flow/handlers.h"
#include "flow/orderkeeper.h"
#include "market/addresses.h"
#include "orders/orderlistview.h"
#include "quelbrin/buildconfig.h"
#include "shell/keyforwardfilter.h"
#include "shell/mainwindow.h"
#include "shell/popuprouter.h"
#include "shell/popupwindow.h"
#include "shell/ratingrecordwindow.h"
#include "shell/runlogwindow.h"
#include "shell/settingswindow.h"
#include "shell/trayicon.h"
#include "store/storewriter.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <ctime>

namespace quelbrin {

// The members are built in dependency order: each part takes references to parts built before it,
// so a new part must come after everything it is given, and the destructor tears them down roughly
// in reverse.
Session::Session(const FlowFactory& makeFlow, const StartOptions& options) : options_(options) {
    state_.lockRecord = std::make_unique<std::recursive_mutex>();
    // The destructor calls releaseAtExit as well; released_ makes whichever call comes second do
    // nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Session::releaseAtExit);
    // Under dataFolder, so the simulator build keeps its own store.
    const QString storePath = dataFolder() + QStringLiteral("/orders.sqlite3");
    store_ = std::make_unique<StoreWriter>(
        std::make_unique<OrderStore>(QDir::toNativeSeparators(storePath).toStdString(), std::time(nullptr)),
        [this](WriteResult result) {
            // On the writer's thread: the status bar is told on ours.
            QMetaObject::invokeMethod(
                this,
                [this, result] {
                    // Both pointers are checked because the queued call can run while a unique_ptr
                    // is empty: the store exists before the keeper and the journal are made.
                    if (keeper_)
                        keeper_->writeFailed(result);
                    if (journal_)
                        journal_->storeFailed(result);
                },
                Qt::QueuedConnection);
        });

    // Made right after the store, so the journal's prune and opening line are queued before any
    // order write.
    journal_ = std::make_unique<RunJournal>(*store_);
    // Only a visible log window is refreshed here; a hidden one is refreshed when showRunLog opens
    // it again.
    journal_->added = [this] {
        if (runLogWindow_ && runLogWindow_->isVisible())
            runLogWindow_->refresh();
    };

    activity_ = std::make_unique<Activity>(state_);
    // A profile on disk per shop, as a browser keeps one: cookies the marketplace asks to keep
    // survive a restart, session cookies end with the program.
    shops_ = std::make_unique<ShopDesk>(dataFolder());
    // The window's browser starts on the shown shop's profile, so shops_ must already exist.
    window_ = std::make_unique<MainWindow>(shops_->shownProfile(), startAddress());
    controls_ = std::make_unique<WindowControls>(*window_);
    browserPort_ = std::make_unique<MainBrowserPort>(window_->mainBrowser(), state_);
    OrderKeeper::Parts keeping{state_, *controls_, window_->bothUnratedList().rows(),
                               window_->buyerRatedList().rows(), *store_};
    // The lambda captures this rather than the ShopDesk, and shops_ is already set when the keeper
    // can call it.
    keeping.identityTaken = [this] { shops_->identityTaken(); };
    keeper_ = std::make_unique<OrderKeeper>(std::move(keeping));
    // keeper_ goes in as the flow's recorder, so the flow's list changes reach the store through
    // it.
    flow_ = makeFlow(ShellParts{state_, *browserPort_, *controls_, pump_, window_->bothUnratedList().rows(),
                                window_->buyerRatedList().rows(), keeper_.get(), shops_.get()});
    // Before any sign-in: what the last seller had is shown while the first page loads.
    if (!shops_->shownSeller().empty())
        keeper_->restoreSeller(shops_->shownSeller());
    else if (shops_->shops().shops().size() == 1)
        keeper_->restoreLastSeller(); // a first start over a single-shop install
    else
        keeper_->restoreSeller({});
    // Popups open on the same profile as the main browser, so they share its cookies.
    popups_ = std::make_unique<PopupRouter>(window_->mainBrowser(), shops_->shownProfile(),
                                            state_.popupAddress, pump_);
    // Connected only once the popups and the keeper exist, since the desk is handed both.
    shops_->connectTo({state_, *window_, *controls_, *keeper_, *popups_, *activity_});
    wireMainWindow(*window_, *flow_, *popups_, *activity_);
    // The same two lists are passed to saveWindowPlace in releaseAtExit, so columns restored here
    // match those saved there.
    restoreWindowPlace(ProgramSettings(), *window_,
                       {&window_->bothUnratedList(), &window_->buyerRatedList()});
    OrderRows& bothUnrated = window_->bothUnratedList().rows();
    OrderRows& buyerRated = window_->buyerRatedList().rows();

    // One owner per decision; each is told what it needs and nothing decides for another.
    tray_ = std::make_unique<TrayIcon>();
    notices_ = std::make_unique<Notices>(*tray_, *window_);
    others_ = std::make_unique<QuietRuns>(*shops_, *activity_, *store_, pump_, *controls_);
    // The keeper is the recorder for last-day notices, and the journal takes each run's line; both
    // are optional pointers in Runs::Parts.
    runs_ = std::make_unique<Runs>(Runs::Parts{*window_, *flow_, state_, bothUnrated, buyerRated, *activity_,
                                               *notices_, *shops_, *others_, keeper_.get(), journal_.get()});
    // The schedule asks runs_ for others to collect and for the run itself, so it is built after
    // runs_; the guard and the watch in turn take the schedule.
    schedule_ = std::make_unique<RunSchedule>(
        RunSchedule::Parts{window_->mainBrowser(), state_, *activity_, *runs_, *notices_});
    guard_ = std::make_unique<GuardControl>(GuardControl::Parts{
        *window_, *flow_, state_, *tray_, *schedule_, *activity_, *notices_, journal_.get(), others_.get()});
    watch_ = std::make_unique<DesktopWatch>(DesktopWatch::Parts{*window_, *flow_, state_, *controls_,
                                                                bothUnrated, buyerRated, *tray_, *shops_,
                                                                *runs_, *schedule_, *notices_});
    settings_ = std::make_unique<SettingsBridge>(
        SettingsBridge::Owners{*watch_, *schedule_, *notices_, *guard_, *shops_}, dataFolder());
    new ExclusionControl(*window_, *keeper_); // the window owns it
    recordSource_ = std::make_unique<StoredRecord>(*store_);

    // A finished run lets the guard take its turn.
    connect(runs_.get(), &Runs::runEnded, guard_.get(), &GuardControl::onRunEnded);
    // Another shop shown: the guard's entries show that shop's settings at once.
    connect(shops_.get(), &ShopDesk::shopsChanged, guard_.get(), &GuardControl::refreshActions);
    connect(notices_.get(), &Notices::shopOrderRequested, watch_.get(), &DesktopWatch::showShopOrder);
    connect(notices_.get(), &Notices::ratingRecordRequested, this, &Session::showRatingRecord);
    connect(watch_.get(), &DesktopWatch::ratingRecordRequested, this, &Session::showRatingRecord);
    connect(watch_.get(), &DesktopWatch::runLogRequested, this, &Session::showRunLog);
    connect(watch_.get(), &DesktopWatch::settingsRequested, this, &Session::showSettings);
    // The tray and the menus change what the window shows, as it changes what they show.
    connect(settings_.get(), &SettingsBridge::changed, this, [this] {
        // The settings window exists only after the first showSettings, so a change before that
        // has nothing to reload.
        if (settingsWindow_)
            settingsWindow_->reload();
    });
    keeper_->setRecordChanged([this] {
        // Only a visible record window is refreshed; showRatingRecord refreshes a hidden one when
        // it is shown again.
        if (recordWindow_ && recordWindow_->isVisible())
            recordWindow_->refresh();
    });
    // Started last, once every part it drives and every connection above is in place.
    watch_->start(options_.minimized);
    trimAfterActivity();
    onMainWindowCreated();
}

Session::~Session() {
    // First, while the window still exists, so its place is saved.
    releaseAtExit();
    // Each window goes before the source it reads: the settings window before the bridge, the log
    // window before the journal.
    settingsWindow_.reset();
    settings_.reset();
    runLogWindow_.reset();
    recordWindow_.reset();
    // The trimmer goes before the window whose browser and list models it is connected to.
    trimmer_.reset();
    watch_.reset();
    // Guard, schedule and runs go in reverse of their creation, since each holds references to the
    // one made before.
    guard_.reset();
    schedule_.reset();
    runs_.reset();
    others_.reset();
    notices_.reset();
    tray_.reset();
    popups_.reset();
    flow_.reset();
    // The keeper holds the rows of the window's lists, so it goes before the window.
    keeper_.reset();
    window_.reset();
    // After the pages of its profiles.
    shops_.reset();
    activity_.reset();
    // The journal holds a reference to the writer, so it goes before the store.
    journal_.reset();
    // Writes what is still queued before the program ends.
    store_.reset();
}

QString Session::dataFolder() {
    // The simulator build's orders and sign-in never mix with the real marketplace's.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The simulator build appends "-simulator" to the folder name, so its store and profiles sit
    // apart.
    return build::simulatorBuild ? folder + QStringLiteral("-simulator") : folder;
}

void Session::flushStore() {
    store_->flush();
}

void Session::showRatingRecord(const QString& seller) {
    // A new window is built over the stored record; an existing one is refreshed so it shows lines
    // written since it was last open.
    if (!recordWindow_)
        recordWindow_ = std::make_unique<RatingRecordWindow>(*recordSource_);
    else
        recordWindow_->refresh();
    // An empty name leaves the window wherever it was.
    if (!seller.isEmpty())
        recordWindow_->showShop(seller.toStdString());
    bringToFront(*recordWindow_);
}

void Session::showRunLog() {
    // Built over the journal on first use; afterwards refreshed here, since the added callback
    // refreshes it only while it is visible.
    if (!runLogWindow_)
        runLogWindow_ = std::make_unique<RunLogWindow>(*journal_);
    else
        runLogWindow_->refresh();
    bringToFront(*runLogWindow_);
}

void Session::showSettings() {
    if (!settingsWindow_)
        settingsWindow_ = std::make_unique<SettingsWindow>(*settings_);
    else
        settingsWindow_->reload();
    bringToFront(*settingsWindow_);
}

void Session::trimAfterActivity() {
    // Pages loaded, popups closed and the lists' changes are what frees heap in bulk.
    trimmer_ = std::make_unique<HeapTrimmer>();
    // The trimmer is the context of every connection below, so they end when trimmer_ is reset.
    HeapTrimmer* trimmer = trimmer_.get();
    connect(&window_->mainBrowser(), &Browser::pageLoaded, trimmer, &HeapTrimmer::nudge);
    // Each popup's page loads and its closing count as activity, connected as the popup opens.
    connect(popups_.get(), &PopupRouter::popupOpened, trimmer, [trimmer](PopupWindow* popup) {
        connect(&popup->browser(), &Browser::pageLoaded, trimmer, &HeapTrimmer::nudge);
        connect(popup, &QObject::destroyed, trimmer, &HeapTrimmer::nudge);
    });
    trimmer->watch(window_->bothUnratedList().model());
    trimmer->watch(window_->buyerRatedList().model());
    // An initial nudge, so the start-up itself counts as the first activity.
    trimmer->nudge();
}

void Session::onMainWindowCreated() {
    // firstLoad is set before events are pumped, so any page load handled in that pump already
    // sees it.
    state_.firstLoad = 1;
    state_.messageHook = std::make_unique<KeyForwardFilter>(state_.inPlaceActiveObject);
    // Installed on the application, so the filter sees events for every window.
    qApp->installEventFilter(state_.messageHook.get());
    // Pending events are handled before the browser's automation and document objects are read
    // into the state.
    pump_.processEvents();
    Browser& browser = window_->mainBrowser();
    state_.browserObject = browser.automationObject();
    state_.creationDocument = browser.documentObject();
    state_.inPlaceActiveObject = &browser;
}

void Session::releaseAtExit() {
    if (released_)
        return;
    // Set before any work, so a second call, from aboutToQuit or the destructor, returns at once.
    released_ = true;
    // The window may be gone if this runs late, so its place is saved only while it exists.
    if (window_) {
        ProgramSettings settings;
        saveWindowPlace(settings, *window_, {&window_->bothUnratedList(), &window_->buyerRatedList()});
    }
    releaseAppState(state_);
}

} // namespace quelbrin
