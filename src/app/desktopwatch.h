// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program and the desktop: the tray icon with the counts and its menu, closing to the tray,
// starting with the desktop. Without a tray the window behaves as it always did and closing it
// quits.
//
// It is the one place that decides what a close does. A close during a rating batch stops the batch
// after the order in hand, with a tray or without: with one the window hides at once and the tray
// says how the batch ended; without one the window stays until the batch is over, then closes.
// 退出 in the tray menu stops a batch the same way before the program ends.
#include "app/programsettings.h"

#include <QAction>
#include <QObject>

#include <string>

namespace quelbrin {

class ControlsPort;
class FlowHandlers;
class MainWindow;
class Notices;
class OrderRows;
class RunSchedule;
class Runs;
class ShopDesk;
class TrayIcon;
struct AppState;

class DesktopWatch : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        FlowHandlers& flow;
        AppState& state;
        ControlsPort& controls;
        OrderRows& bothUnrated;
        OrderRows& buyerRated;
        TrayIcon& tray;
        ShopDesk& shops;
        Runs& runs;
        RunSchedule& schedule;
        Notices& notices;
    };
    explicit DesktopWatch(Parts parts, QObject* parent = nullptr);
    ~DesktopWatch() override;

    // Shows the window, or leaves it hidden in the tray when asked to start minimized and the
    // desktop has a tray.
    void start(bool minimized);

    TrayIcon& tray() { return parts_.tray; }
    // 自动获取 in the lists' menu, for desktops without a tray; ticked as the tray's is.
    QAction& autoCollectAction() { return autoCollectAction_; }
    // 运行记录 in the lists' menu.
    QAction& runLogAction() { return runLogAction_; }
    // 设置… in the lists' menu, with Ctrl+, in the window.
    QAction& settingsAction() { return settingsAction_; }
    // Brings the window to the front; with order, selects that order's row.
    void showWindow(const std::string& order = {});
    // Shows a shop (0: the one on screen) and, when one is named, its order's row.
    void showShopOrder(int shop, const QString& order);
    // The counts in the tray, from the lists at the present moment.
    void refreshTray();

    // The seller's choices, made in the tray, the lists' menu or 设置: each kept, and every place
    // that shows it told (choicesChanged).
    // False, with the entry as it was, when the folder refused.
    bool chooseAutostart(bool on);
    static bool closeToTray();
    void chooseCloseToTray(bool on);

Q_SIGNALS:
    // At the lines of a shop's seller; every shop's for an empty one.
    void ratingRecordRequested(const QString& seller);
    void runLogRequested();
    void settingsRequested();
    // A choice changed, wherever it was made.
    void choicesChanged();

private:
    // What a close of the window does: true when the window stays (hidden to the tray, or open
    // until the batch is over).
    bool onCloseRequested();
    void onBatchRunningChanged(bool running);
    // 自动获取 as the schedule has it, in the tray and the lists' menu.
    void showAutoCollect(bool on);
    void collectNow();
    void quit();

    Parts parts_;
    QAction autoCollectAction_;
    QAction runLogAction_;
    QAction settingsAction_;
    bool quitting_ = false;
    // A close or 退出 stopped the running batch: what follows once it is over.
    bool tellWhenBatchEnds_ = false;
    bool closeWhenBatchEnds_ = false;
    bool quitWhenBatchEnds_ = false;
};

} // namespace quelbrin
