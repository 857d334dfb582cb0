// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's place in the desktop's tray: the open-order counts in its tooltip, a mark while any
// order closes within a day, and a menu of what the program can do while its window is hidden.
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quelbrin {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // True when the desktop has a tray to show the icon in; without one the icon is never made and
    // closing the window quits, as it always did.
    static bool desktopHasTray();
    // Shows the icon when the desktop has a tray; false otherwise.
    bool show();
    bool isShown() const;

    // The tooltip under the program's name, and whether an order closes within 24 hours.
    void setStatus(const QString& text, bool urgent);
    QString toolTip() const;
    bool isMarked() const { return marked_; }
    void setAutoCollectChecked(bool checked);
    void setAutostartChecked(bool checked);
    // A balloon from the icon; nothing when the icon is not shown.
    void showMessage(const QString& title, const QString& text);

    QMenu& menu() const { return *menu_; }

Q_SIGNALS:
    void showWindowRequested();
    void collectNowRequested();
    void ratingRecordRequested();
    void runLogRequested();
    void settingsRequested();
    void autoCollectToggled(bool on);
    void autostartToggled(bool on);
    void quitRequested();

private:
    void applyIcon();

    // The menu outlives the icon: the icon only borrows it.
    std::unique_ptr<QMenu> menu_;
    QAction* autoCollect_ = nullptr;
    QAction* autostart_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    QString toolTip_;
    bool marked_ = false;
};

} // namespace quelbrin
