// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settingsbridge.h"

#include "app/desktopwatch.h"
#include "app/guardcontrol.h"
#include "app/programsettings.h"
#include "app/shopdesk.h"
#include "shell/autostart.h"
#include "shell/commentbook.h"

#include <QDir>

namespace quelbrin {

SettingsBridge::SettingsBridge(DesktopWatch& watch, ShopDesk& shops, QString dataFolder, QObject* parent)
    : QObject(parent), watch_(watch), shops_(shops), dataFolder_(std::move(dataFolder)) {
    connect(&watch_, &DesktopWatch::choicesChanged, this, &SettingsBridge::changed);
    connect(&shops_, &ShopDesk::shopsChanged, this, &SettingsBridge::changed);
}

bool SettingsBridge::hasTray() const {
    return watch_.tray().isShown();
}

bool SettingsBridge::autostart() const {
    return Autostart::forThisUser().isEnabled();
}

bool SettingsBridge::setAutostart(bool on) {
    return watch_.chooseAutostart(on);
}

bool SettingsBridge::closeToTray() const {
    return DesktopWatch::closeToTray();
}

void SettingsBridge::setCloseToTray(bool on) {
    watch_.chooseCloseToTray(on);
}

bool SettingsBridge::autoCollect() const {
    return watch_.schedule().enabled();
}

void SettingsBridge::setAutoCollect(bool on) {
    watch_.chooseAutoCollect(on);
}

int SettingsBridge::periodHours() const {
    return DesktopWatch::periodHours();
}

void SettingsBridge::setPeriodHours(int hours) {
    watch_.choosePeriodHours(hours);
}

QDateTime SettingsBridge::nextRun() const {
    const std::int64_t delay = watch_.untilNextRun();
    return delay < 0 ? QDateTime() : QDateTime::currentDateTime().addMSecs(delay);
}

bool SettingsBridge::lastDayNotice() const {
    return DesktopWatch::lastDayNoticeOn();
}

void SettingsBridge::setLastDayNotice(bool on) {
    watch_.chooseLastDayNotice(on);
}

std::vector<ShopGuardChoice> SettingsBridge::shops() const {
    std::vector<ShopGuardChoice> choices;
    const ProgramSettings settings;
    // A shop never signed in has no seller to keep its guard under.
    for (const Shop& shop : shops_.shops().shops())
        if (!shop.sellerId.empty())
            choices.push_back(
                {shop.sellerId, shop.nick, shop.picture, readGuardSettings(settings, shop.sellerId)});
    return choices;
}

void SettingsBridge::setGuard(const std::string& seller, const GuardSettings& guard) {
    watch_.guard().chooseFor(seller, guard);
}

QStringList SettingsBridge::comments() const {
    ProgramSettings settings;
    return CommentBook(settings).comments();
}

bool SettingsBridge::addComment(const QString& text) {
    ProgramSettings settings;
    return CommentBook(settings).add(text);
}

bool SettingsBridge::replaceComment(int index, const QString& text) {
    ProgramSettings settings;
    return CommentBook(settings).replace(index, text);
}

bool SettingsBridge::removeComment(int index) {
    ProgramSettings settings;
    return CommentBook(settings).remove(index);
}

bool SettingsBridge::moveComment(int from, int to) {
    ProgramSettings settings;
    return CommentBook(settings).move(from, to);
}

QString SettingsBridge::storePath() const {
    return QDir(dataFolder_).filePath(QStringLiteral("orders.sqlite3"));
}

QString SettingsBridge::profilesFolder() const {
    return QDir::toNativeSeparators(dataFolder_);
}

} // namespace quelbrin
