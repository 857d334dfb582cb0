// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settingsbridge.h"

#include "app/desktopwatch.h"
#include "app/guardcontrol.h"
#include "app/notices.h"
#include "app/programsettings.h"
#include "app/runschedule.h"
#include "app/shopdesk.h"
#include "shell/autostart.h"
#include "shell/commentbook.h"
#include "shell/trayicon.h"

#include <QDir>

namespace quelbrin {

// Forwards the change signals of the desktop, notices, guard and shop owners to changed, so the
// window refreshes whichever of them made the change.
SettingsBridge::SettingsBridge(Owners owners, QString dataFolder, QObject* parent)
    : QObject(parent), owners_(owners), dataFolder_(std::move(dataFolder)) {
    connect(&owners_.desktop, &DesktopWatch::choicesChanged, this, &SettingsBridge::changed);
    connect(&owners_.notices, &Notices::choicesChanged, this, &SettingsBridge::changed);
    connect(&owners_.guard, &GuardControl::settingsChanged, this, &SettingsBridge::changed);
    connect(&owners_.shops, &ShopDesk::shopsChanged, this, &SettingsBridge::changed);
}

bool SettingsBridge::hasTray() const {
    return owners_.desktop.tray().isShown();
}

bool SettingsBridge::autostart() const {
    // Asks the autostart entry for this user each time, so a change made outside the program also
    // shows.
    return Autostart::forThisUser().isEnabled();
}

bool SettingsBridge::setAutostart(bool on) {
    // Returns the desktop owner's result, so the window can tell whether the change took.
    return owners_.desktop.chooseAutostart(on);
}

bool SettingsBridge::closeToTray() const {
    // Read through DesktopWatch itself rather than the held instance; only the setter goes through
    // it.
    return DesktopWatch::closeToTray();
}

void SettingsBridge::setCloseToTray(bool on) {
    owners_.desktop.chooseCloseToTray(on);
}

bool SettingsBridge::autoCollect() const {
    return owners_.schedule.plan().enabled();
}

void SettingsBridge::setAutoCollect(bool on) {
    owners_.schedule.chooseEnabled(on);
}

int SettingsBridge::periodHours() const {
    return RunSchedule::periodHours();
}

void SettingsBridge::setPeriodHours(int hours) {
    owners_.schedule.choosePeriodHours(hours);
}

QDateTime SettingsBridge::nextRun() const {
    const std::int64_t delay = owners_.schedule.untilNextRun();
    // A negative delay gives an invalid QDateTime; otherwise, a delay of 90000 ms shows a time 90
    // seconds from now.
    return delay < 0 ? QDateTime() : QDateTime::currentDateTime().addMSecs(delay);
}

bool SettingsBridge::lastDayNotice() const {
    return Notices::lastDayOn();
}

void SettingsBridge::setLastDayNotice(bool on) {
    owners_.notices.chooseLastDay(on);
}

std::vector<ShopGuardChoice> SettingsBridge::shops() const {
    std::vector<ShopGuardChoice> choices;
    // One settings object serves every shop's guard read in the loop below.
    const ProgramSettings settings;
    // A shop never signed in has no seller to keep its guard under.
    for (const Shop& shop : owners_.shops.shops().shops())
        if (!shop.sellerId.empty())
            choices.push_back(
                {shop.sellerId, shop.nick, shop.picture, readGuardSettings(settings, shop.sellerId)});
    return choices;
}

void SettingsBridge::setGuard(const std::string& seller, const GuardSettings& guard) {
    owners_.guard.chooseFor(seller, guard);
}

QStringList SettingsBridge::comments() const {
    // Each comment call builds a fresh settings object and CommentBook, so nothing is cached
    // between calls; index checks and the returned result come from CommentBook.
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
    // With a data folder of /home/u/data this gives /home/u/data/orders.sqlite3.
    return QDir(dataFolder_).filePath(QStringLiteral("orders.sqlite3"));
}

QString SettingsBridge::profilesFolder() const {
    // Converted for display, so Windows shows backslashes where the stored path has slashes.
    return QDir::toNativeSeparators(dataFolder_);
}

} // namespace quelbrin
