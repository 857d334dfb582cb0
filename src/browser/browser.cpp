// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browser.h"

#include "browser/browserpage.h"
#include "browser/pagescripts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace quelbrin {

namespace {

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string addressText(const QUrl& url) {
    return toStd(url.toString(QUrl::FullyEncoded));
}

QUrl addressUrl(const std::string& address) {
    return QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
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
    const QUrl url = addressUrl(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setPostData(
        QByteArray(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size())));
    // Header text is "Name: value" lines, as a raw request would carry them.
    const QByteArray headers = QByteArray::fromStdString(headerText);
    for (const QByteArray& rawLine : headers.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.setHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    load(request);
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

bool Browser::pageLoadSucceeded() const {
    const auto document = documentObject();
    return document && document->loaded;
}

void Browser::fillRatingForm(RatingResult result, const std::string& comment,
                             std::function<void(FormFill)> done) {
    const QString choice = result == RatingResult::good      ? QStringLiteral("good")
                           : result == RatingResult::neutral ? QStringLiteral("neutral")
                                                             : QStringLiteral("bad");
    const QString script = pagescripts::fillRatingForm(
        choice, QString::fromUtf8(comment.data(), static_cast<qsizetype>(comment.size())));
    // Apart from the page's own scripts, which share the document but not our variables.
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [done](const QVariant& answer) {
        const QString text = answer.toString();
        done(text == QLatin1String("submitted") ? FormFill::submitted
             : text == QLatin1String("noform")  ? FormFill::noForm
                                                : FormFill::unrecognised);
    });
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
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
        info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    const std::string address = addressText(info.url());
    // The engine reports the server's status in its own domain, success included.
    const bool errorStatus =
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
    const bool loaded =
        info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage() && !errorStatus;
    QPointer<Browser> self(this);
    page()->runJavaScript(pagescripts::rootOuterHtml(), QWebEngineScript::ApplicationWorld,
                          [self, address, loaded](const QVariant& html) {
                              if (!self)
                                  return;
                              self->document_ = std::make_shared<const PageDocument>(
                                  PageDocument{address, toStd(html.toString()), loaded});
                              const bool outer = self->inLoadHandler_;
                              self->inLoadHandler_ = true;
                              Q_EMIT self->pageLoaded();
                              if (self)
                                  self->inLoadHandler_ = outer;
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
