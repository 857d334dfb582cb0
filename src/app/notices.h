// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every notice the program gives, and where a click on one goes. A notice goes through the
// desktop's notification service where there is one, and as the tray's balloon otherwise.
#include "flow/guardturn.h"
#include "market/answers.h"
#include "shell/desktopnotifier.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace quelbrin {

class TrayIcon;

class Notices : public QObject {
    Q_OBJECT
public:
    // The window is the one the taskbar marks when a notice wants the seller.
    Notices(TrayIcon& tray, QWidget& window, QObject* parent = nullptr);

    // Orders entering their last day in shop (label names it with several shops); a click shows
    // the first of them. Nothing when the seller turned these off.
    void lastDay(int shop, const std::string& label, const std::vector<std::string>& orders);
    // A shop's sign-in lapsed (or a check page stopped it); a click shows that shop.
    void shopLapsed(int shop, const std::string& nick, Barrier barrier);
    // A scheduled run stopped at a sign-in or check page.
    void shortRun(Barrier barrier);
    // The guard's word for seller's shop; one that tells of ratings opens 评价记录 at its lines.
    void guard(const GuardNotice& notice, const std::string& seller);
    // A batch stopped by a close or 退出 is over.
    void batchEnded(int rated, bool stopped, const QString& summary);

    static bool lastDayOn();
    void chooseLastDay(bool on);

Q_SIGNALS:
    // A click: shop shown (0 for the one on screen), order selected when one is named.
    void shopOrderRequested(int shop, const QString& order);
    // A click: 评价记录 at a shop's seller's lines.
    void ratingRecordRequested(const QString& seller);
    void choicesChanged();

private:
    // key names where a click goes; none for a notice without one.
    void tell(const QString& title, const QString& text, const QString& key = {});
    void onClicked(const QString& key);

    TrayIcon& tray_;
    QWidget& window_;
    DesktopNotifier notifier_;
};

} // namespace quelbrin
