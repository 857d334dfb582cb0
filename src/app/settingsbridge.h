// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 设置 over the program's own owners of each choice: the desktop (autostart, the tray), the
// schedule, the notices, the guard per shop, the saved comments and the data folder. Each choice is
// written where the tray and the menus write it, under the same keys, so the two always agree.
#include "shell/settingswindow.h"

#include <QObject>

namespace quelbrin {

class DesktopWatch;
class GuardControl;
class Notices;
class RunSchedule;
class ShopDesk;

class SettingsBridge : public QObject, public SettingsPort {
    Q_OBJECT
public:
    struct Owners {
        DesktopWatch& desktop;
        RunSchedule& schedule;
        Notices& notices;
        GuardControl& guard;
        ShopDesk& shops;
    };
    SettingsBridge(Owners owners, QString dataFolder, QObject* parent = nullptr);

    bool hasTray() const override;
    bool autostart() const override;
    bool setAutostart(bool on) override;
    bool closeToTray() const override;
    void setCloseToTray(bool on) override;
    bool autoCollect() const override;
    void setAutoCollect(bool on) override;
    int periodHours() const override;
    void setPeriodHours(int hours) override;
    QDateTime nextRun() const override;
    bool lastDayNotice() const override;
    void setLastDayNotice(bool on) override;
    std::vector<ShopGuardChoice> shops() const override;
    void setGuard(const std::string& seller, const GuardSettings& guard) override;
    QStringList comments() const override;
    bool addComment(const QString& text) override;
    bool replaceComment(int index, const QString& text) override;
    bool removeComment(int index) override;
    bool moveComment(int from, int to) override;
    QString storePath() const override;
    QString profilesFolder() const override;

Q_SIGNALS:
    // A choice changed anywhere: the tray, the menus, this window.
    void changed();

private:
    Owners owners_;
    QString dataFolder_;
};

} // namespace quelbrin
