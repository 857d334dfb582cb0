#include "shell/popuprouter.h"

#include "browser/browser.h"
#include "shell/popupwindow.h"

#include <QEventLoop>

namespace quelbrin {

PopupRouter::PopupRouter(Browser& mainBrowser, QWebEngineProfile* profile, std::string& popupAddress,
                         EventPump& pump, QObject* parent)
    : QObject(parent), mainBrowser_(mainBrowser), profile_(profile), popupAddress_(popupAddress),
      pump_(pump) {}

PopupWindow* PopupRouter::popupWindow() const {
    return popup_.data();
}

bool PopupRouter::routeNewWindowToPopup() {
    popupAddress_ = mainBrowser_.newWindowAddress();
    pump_.processEvents();
    if (popup_) {
        popup_->browser().navigate(popupAddress_);
        return false;
    }
    auto* popup = new PopupWindow(profile_);
    popup_ = popup;
    connect(popup, &PopupWindow::created, this, &PopupRouter::startPopupPage);
    connect(&popup->browser(), &Browser::newWindowRequested, this, &PopupRouter::keepNewWindowInPopup);
    popup->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    popup->show();
    Q_EMIT popupOpened(popup);
    if (popup_)
        loop.exec();
    return false;
}

void PopupRouter::startPopupPage() {
    if (popup_)
        popup_->browser().navigate(popupAddress_);
}

bool PopupRouter::keepNewWindowInPopup() {
    if (!popup_)
        return false;
    const std::string address = popup_->browser().newWindowAddress();
    popup_->browser().navigate(address);
    return false;
}

} // namespace quelbrin
