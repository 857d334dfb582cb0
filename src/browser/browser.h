// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An embedded browser over Qt WebEngine with the operations the rest of the program relies on.
#include "browser/pagedocument.h"
#include "flow/ports.h"

#include <QPointer>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <vector>

class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace quelbrin {

class Browser : public QWebEngineView, public BrowserPort {
    Q_OBJECT
public:
    // Dialogs suppressed, zoom 100 %; every browser of the program shares the profile's cookies.
    explicit Browser(QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~Browser() override;
    // Another account's browser: a fresh page of profile replaces the one shown, which is deleted
    // once the event loop runs. Nothing is loaded until the next navigate.
    void useProfile(QWebEngineProfile* profile);

    void navigate(const std::string& address) override;
    bool navigateWithPost(const std::string& address, const Bytes& body,
                          const std::string& headerText) override;
    std::string currentAddress() const override;
    std::string pageHtml() const override;
    bool pageLoadSucceeded() const override;
    std::optional<SentRating> sentRating() const override;
    void fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                        std::function<void(FormFill)> done) override;

    // During a new-window request: the address the engine asked for; when it gives none, the link
    // the pointer is over (empty when it is over none).
    std::string newWindowAddress() const;

    QPointer<QWebEnginePage> automationObject() const;
    // The latest completed document; null before the first load completed.
    std::shared_ptr<const PageDocument> documentObject() const;

    // Offered every event of the program before its dispatch. Keeps the page's editing and
    // navigation keys (Tab, Enter, Backspace, Delete, clipboard shortcuts) away from window
    // shortcuts while the page has the focus; true when it claimed the event.
    bool translateAccelerator(QEvent* event);

Q_SIGNALS:
    // A load completed; inside the handlers currentAddress and pageHtml describe that document. A
    // load that a later navigation aborted (the engine says stopped) completes nothing and is never
    // reported, so a page asked for again after a wait gave up is answered by its own load only.
    void pageLoaded();
    // The page asked for a new window. Raised from the event loop just after the engine's request,
    // which no view ever adopts: whatever a handler answers, the engine opens no window itself.
    bool newWindowRequested();

private:
    void usePage(QWebEnginePage* page);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onNewWindow(QWebEngineNewWindowRequest& request);
    void raiseNewWindow(const QString& url);

    std::shared_ptr<const PageDocument> document_;
    std::vector<QPointer<QWebEnginePage>> retired_;
    bool inLoadHandler_ = false;
    QString hoveredLink_;
    QString requestedWindowUrl_;
    bool inNewWindowRequest_ = false;
};

} // namespace quelbrin
