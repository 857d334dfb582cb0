// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

#include "app/desktopwatch.h"
#include "app/engineflags.h"
#include "app/exclusioncontrol.h"
#include "app/guardcontrol.h"
#include "app/heaptrimmer.h"
#include "app/programsettings.h"
#include "app/quietruns.h"
#include "app/runjournal.h"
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
#include "store/storewriter.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <ctime>

namespace quelbrin {

Session::Session(const FlowFactory& makeFlow, const StartOptions& options) : options_(options) {
    state_.lockRecord = std::make_unique<std::recursive_mutex>();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Session::releaseAtExit);
    const QString storePath = dataFolder() + QStringLiteral("/orders.sqlite3");
    store_ = std::make_unique<StoreWriter>(
        std::make_unique<OrderStore>(QDir::toNativeSeparators(storePath).toStdString(), std::time(nullptr)),
        [this](WriteResult result) {
            // On the writer's thread: the status bar is told on ours.
            QMetaObject::invokeMethod(
                this,
                [this, result] {
                    if (keeper_)
                        keeper_->writeFailed(result);
                    if (journal_)
                        journal_->storeFailed(result);
                },
                Qt::QueuedConnection);
        });

    journal_ = std::make_unique<RunJournal>(*store_);
    journal_->added = [this] {
        if (runLogWindow_ && runLogWindow_->isVisible())
            runLogWindow_->refresh();
    };

    // A profile on disk per shop, as a browser keeps one: cookies the marketplace asks to keep
    // survive a restart, session cookies end with the program.
    shops_ = std::make_unique<ShopDesk>(dataFolder());
    window_ = std::make_unique<MainWindow>(shops_->shownProfile(), startAddress());
    controls_ = std::make_unique<WindowControls>(*window_);
    browserPort_ = std::make_unique<MainBrowserPort>(window_->mainBrowser(), state_);
    OrderKeeper::Parts keeping{state_, *controls_, window_->bothUnratedList().rows(),
                               window_->buyerRatedList().rows(), *store_};
    keeping.identityTaken = [this] { shops_->identityTaken(); };
    keeper_ = std::make_unique<OrderKeeper>(std::move(keeping));
    flow_ = makeFlow(ShellParts{state_, *browserPort_, *controls_, pump_, window_->bothUnratedList().rows(),
                                window_->buyerRatedList().rows(), keeper_.get(), shops_.get()});
    // Before any sign-in: what the last seller had is shown while the first page loads.
    if (!shops_->shownSeller().empty())
        keeper_->restoreSeller(shops_->shownSeller());
    else if (shops_->shops().shops().size() == 1)
        keeper_->restoreLastSeller(); // a first start over a single-shop install
    else
        keeper_->restoreSeller({});
    popups_ = std::make_unique<PopupRouter>(window_->mainBrowser(), shops_->shownProfile(),
                                            state_.popupAddress, pump_);
    shops_->connectTo({state_, *window_, *controls_, *keeper_, *popups_});
    wireMainWindow(*window_, *flow_, *popups_);
    restoreWindowPlace(ProgramSettings(), *window_,
                       {&window_->bothUnratedList(), &window_->buyerRatedList()});
    DesktopWatch::Parts watching{*window_,
                                 *flow_,
                                 state_,
                                 *controls_,
                                 window_->bothUnratedList().rows(),
                                 window_->buyerRatedList().rows(),
                                 keeper_.get()};
    watching.shopLabel = [this] { return shops_->shownLabel(); };
    watching.otherShops = [this] { return shops_->otherShopLines(); };
    others_ = std::make_unique<QuietRuns>(*shops_, *store_, pump_, *controls_);
    watching.others = others_.get();
    watching.shownShop = [this] { return shops_->shops().shown(); };
    watching.showShop = [this](int number) { return shops_->showShop(number); };
    watching.journal = journal_.get();
    watch_ = std::make_unique<DesktopWatch>(std::move(watching));
    new ExclusionControl(*window_, *keeper_); // the window owns it
    recordSource_ = std::make_unique<StoredRecord>(*store_);
    connect(watch_.get(), &DesktopWatch::ratingRecordRequested, this, &Session::showRatingRecord);
    connect(watch_.get(), &DesktopWatch::runLogRequested, this, &Session::showRunLog);
    settings_ = std::make_unique<SettingsBridge>(*watch_, *shops_, dataFolder());
    connect(watch_.get(), &DesktopWatch::settingsRequested, this, &Session::showSettings);
    // The tray and the menus change what the window shows, as it changes what they show.
    connect(settings_.get(), &SettingsBridge::changed, this, [this] {
        if (settingsWindow_)
            settingsWindow_->reload();
    });
    keeper_->setRecordChanged([this] {
        if (recordWindow_ && recordWindow_->isVisible())
            recordWindow_->refresh();
    });
    // Another shop shown: the guard's entries show that shop's settings at once.
    connect(shops_.get(), &ShopDesk::shopsChanged, this, [this] {
        watch_->guard().refreshActions();
        watch_->refreshTray();
    });
    watch_->start(options_.minimized);
    trimAfterActivity();
    onMainWindowCreated();
}

Session::~Session() {
    releaseAtExit();
    settingsWindow_.reset();
    settings_.reset();
    runLogWindow_.reset();
    recordWindow_.reset();
    trimmer_.reset();
    watch_.reset();
    others_.reset();
    popups_.reset();
    flow_.reset();
    keeper_.reset();
    window_.reset();
    // After the pages of its profiles.
    shops_.reset();
    journal_.reset();
    // Writes what is still queued before the program ends.
    store_.reset();
}

QString Session::dataFolder() {
    // The simulator build's orders and sign-in never mix with the real marketplace's.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return build::simulatorBuild ? folder + QStringLiteral("-simulator") : folder;
}

void Session::flushStore() {
    store_->flush();
}

void Session::showRatingRecord(const QString& seller) {
    if (!recordWindow_)
        recordWindow_ = std::make_unique<RatingRecordWindow>(*recordSource_);
    else
        recordWindow_->refresh();
    if (!seller.isEmpty())
        recordWindow_->showShop(seller.toStdString());
    bringToFront(*recordWindow_);
}

void Session::showRunLog() {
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
    HeapTrimmer* trimmer = trimmer_.get();
    connect(&window_->mainBrowser(), &Browser::pageLoaded, trimmer, &HeapTrimmer::nudge);
    connect(popups_.get(), &PopupRouter::popupOpened, trimmer, [trimmer](PopupWindow* popup) {
        connect(&popup->browser(), &Browser::pageLoaded, trimmer, &HeapTrimmer::nudge);
        connect(popup, &QObject::destroyed, trimmer, &HeapTrimmer::nudge);
    });
    trimmer->watch(window_->bothUnratedList().model());
    trimmer->watch(window_->buyerRatedList().model());
    trimmer->nudge();
}

void Session::onMainWindowCreated() {
    state_.firstLoad = 1;
    state_.messageHook = std::make_unique<KeyForwardFilter>(state_.inPlaceActiveObject);
    qApp->installEventFilter(state_.messageHook.get());
    pump_.processEvents();
    Browser& browser = window_->mainBrowser();
    state_.browserObject = browser.automationObject();
    state_.creationDocument = browser.documentObject();
    state_.inPlaceActiveObject = &browser;
}

void Session::releaseAtExit() {
    if (released_)
        return;
    released_ = true;
    if (window_) {
        ProgramSettings settings;
        saveWindowPlace(settings, *window_, {&window_->bothUnratedList(), &window_->buyerRatedList()});
    }
    releaseAppState(state_);
}

} // namespace quelbrin
