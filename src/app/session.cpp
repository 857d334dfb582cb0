#include "app/session.h"

#include "app/desktopwatch.h"
#include "app/engineflags.h"
#include "app/wiring.h"
#include "browser/browser.h"
#include "browser/cookiebridge.h"
#include "flow/handlers.h"
#include "market/addresses.h"
#include "orders/orderlistview.h"
#include "shell/keyforwardfilter.h"
#include "shell/mainwindow.h"
#include "shell/popuprouter.h"

#include <QApplication>
#include <QWebEngineProfile>

namespace quelbrin {

Session::Session(const FlowFactory& makeFlow, const StartOptions& options) : options_(options) {
    state_.lockRecord = std::make_unique<std::recursive_mutex>();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Session::releaseAtExit);

    // No storage name: cookies and cache stay in memory.
    profile_ = std::make_unique<QWebEngineProfile>();
    // Before the first page, so requests outside the browser carry every cookie it gets.
    cookieBridge_ = std::make_unique<CookieBridge>(profile_.get());
    window_ = std::make_unique<MainWindow>(profile_.get(), startAddress());
    controls_ = std::make_unique<WindowControls>(*window_);
    browserPort_ = std::make_unique<MainBrowserPort>(window_->mainBrowser(), state_);
    flow_ = makeFlow(ShellParts{state_, *browserPort_, *controls_, pump_, window_->bothUnratedList().rows(),
                                window_->buyerRatedList().rows()});
    popups_ =
        std::make_unique<PopupRouter>(window_->mainBrowser(), profile_.get(), state_.popupAddress, pump_);
    wireMainWindow(*window_, *flow_, *popups_);
    watch_ = std::make_unique<DesktopWatch>(DesktopWatch::Parts{*window_, *flow_, state_, *controls_,
                                                                window_->bothUnratedList().rows(),
                                                                window_->buyerRatedList().rows()});
    watch_->start(options_.minimized);
    onMainWindowCreated();
}

Session::~Session() {
    releaseAtExit();
    watch_.reset();
    popups_.reset();
    flow_.reset();
    window_.reset();
    cookieBridge_.reset();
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
    releaseAppState(state_);
}

} // namespace quelbrin
