// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browser.h"

#include "browser/browserpage.h"
#include "browser/pageloads.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

namespace quelbrin {

namespace {

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
}

bool isPageKey(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    return key.matches(QKeySequence::SelectAll) || key.matches(QKeySequence::Copy) ||
           key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Cut) ||
           key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo);
}

} // namespace

Browser::Browser(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent) {
    usePage(new BrowserPage(profile, this));
}

void Browser::useProfile(QWebEngineProfile* profile) {
    // Not deleted here: this may run inside one of the old page's own signals.
    QWebEnginePage* old = page();
    old->setParent(nullptr);
    usePage(new BrowserPage(profile, this));
    old->deleteLater();
    retired_.emplace_back(old);
    document_.reset();
    hoveredLink_.clear();
}

void Browser::usePage(QWebEnginePage* page) {
    setPage(page);
    setZoomFactor(1.0);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    connect(page, &QWebEnginePage::loadingChanged, this, &Browser::onLoadingChanged);
    connect(page, &QWebEnginePage::newWindowRequested, this, &Browser::onNewWindow);
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { hoveredLink_ = url; });
}

Browser::~Browser() {
    // Pages of earlier profiles the event loop has not deleted yet go before their profiles do.
    for (const QPointer<QWebEnginePage>& page : retired_)
        delete page.data();
}

void Browser::navigate(const std::string& address) {
    load(addressUrl(address));
}

bool Browser::navigateWithPost(const std::string& address, const Bytes& body, const std::string& headerText) {
    std::optional<QWebEngineHttpRequest> request = postRequest(address, body, headerText);
    if (!request)
        return false;
    load(*request);
    return true;
}

std::string Browser::currentAddress() const {
    if (inLoadHandler_ && document_)
        return document_->address;
    return addressText(url());
}

std::string Browser::pageHtml() const {
    const auto document = documentObject();
    return document ? document->html : std::string();
}

std::optional<SentRating> Browser::sentRating() const {
    const auto document = documentObject();
    return document ? sentRatingOf(*document) : std::nullopt;
}

bool Browser::pageLoadSucceeded() const {
    const auto document = documentObject();
    return document && document->loaded;
}

void Browser::fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                             std::function<void(FormFill)> done) {
    fillRatingFormIn(*page(), order, result, comment, std::move(done));
}

std::string Browser::newWindowAddress() const {
    if (inNewWindowRequest_ && !requestedWindowUrl_.isEmpty())
        return toStd(requestedWindowUrl_);
    return toStd(hoveredLink_);
}

QPointer<QWebEnginePage> Browser::automationObject() const {
    return QPointer<QWebEnginePage>(page());
}

std::shared_ptr<const PageDocument> Browser::documentObject() const {
    return document_;
}

bool Browser::translateAccelerator(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || (focus != this && !isAncestorOf(focus)))
        return false;
    if (!isPageKey(*static_cast<QKeyEvent*>(event)))
        return false;
    event->accept();
    return true;
}

void Browser::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    readCompletedLoad(*page(), info, this, [this](PageDocument document) {
        document_ = std::make_shared<const PageDocument>(std::move(document));
        const QPointer<Browser> self(this);
        const bool outer = inLoadHandler_;
        inLoadHandler_ = true;
        Q_EMIT pageLoaded();
        if (self)
            inLoadHandler_ = outer;
    });
}

void Browser::onNewWindow(QWebEngineNewWindowRequest& request) {
    // The request is refused by leaving it unadopted. Handlers may wait in a nested event loop
    // (the popup window), which must not happen inside the engine's own call, so they run next.
    const QString url = request.requestedUrl().toString(QUrl::FullyEncoded);
    QMetaObject::invokeMethod(
        this, [this, url] { raiseNewWindow(url); }, Qt::QueuedConnection);
}

void Browser::raiseNewWindow(const QString& url) {
    const QString outerUrl = requestedWindowUrl_;
    const bool outer = inNewWindowRequest_;
    requestedWindowUrl_ = url;
    inNewWindowRequest_ = true;
    QPointer<Browser> self(this);
    Q_EMIT newWindowRequested();
    if (!self)
        return;
    requestedWindowUrl_ = outerUrl;
    inNewWindowRequest_ = outer;
}

} // namespace quelbrin
