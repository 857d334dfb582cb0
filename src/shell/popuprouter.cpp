// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/popuprouter.h"

#include "browser/browser.h"
#include "shell/popupwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QList>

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
    // Qt's own window modality does not hold over a window holding a web view (the view's
    // offscreen window takes it away), so the other windows are disabled by hand.
    QList<QPointer<QWidget>> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != popup && window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled.append(window);
        }
    }
    QEventLoop loop;
    connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    popup->show();
    Q_EMIT popupOpened(popup);
    if (popup_)
        loop.exec();
    for (const QPointer<QWidget>& window : disabled) {
        if (window)
            window->setEnabled(true);
    }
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
