// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sends every new-window request of the main browser into the popup window, opening it modally
// when it is not open, and keeps the popup's own new-window requests inside it.
#include <QObject>
#include <QPointer>
#include <string>

class QWebEngineProfile;

namespace quelbrin {

class Browser;
class EventPump;
class PopupWindow;

class PopupRouter : public QObject {
    Q_OBJECT
public:
    // popupAddress: where the address of the latest request is kept.
    PopupRouter(Browser& mainBrowser, QWebEngineProfile* profile, std::string& popupAddress, EventPump& pump,
                QObject* parent = nullptr);

    // The open popup window, null when there is none.
    PopupWindow* popupWindow() const;
    // Popups opened from now on belong to another shop's browser profile.
    void setProfile(QWebEngineProfile* profile) { profile_ = profile; }

public Q_SLOTS:
    // Returns false (the engine's own window is refused). When no popup is open, returns only once
    // the popup opened here has closed; meanwhile every other event of the program goes on.
    bool routeNewWindowToPopup();
    void startPopupPage();
    bool keepNewWindowInPopup();

Q_SIGNALS:
    void popupOpened(PopupWindow* popup);

private:
    Browser& mainBrowser_;
    QWebEngineProfile* profile_;
    std::string& popupAddress_;
    EventPump& pump_;
    QPointer<PopupWindow> popup_;
};

} // namespace quelbrin
