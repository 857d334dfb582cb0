// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace quelbrin {
namespace {

// Named after the menu entry, so desktops pair the two.
const QString entryName = QStringLiteral("org.quelbrin.Quelbrin.desktop");

// An Exec argument in the quoting the desktop entry format asks for.
QString quotedArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool plain = !argument.isEmpty();
    for (QChar c : argument)
        plain = plain && !reserved.contains(c);
    if (plain)
        return argument;
    QString quoted = argument;
    for (const QString& c :
         {QStringLiteral("\\"), QStringLiteral("\""), QStringLiteral("`"), QStringLiteral("$")})
        quoted.replace(c, QStringLiteral("\\") + c);
    // Inside a desktop file a backslash is itself escaped once more, and % is doubled.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
        .replace(QStringLiteral("%"), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

Autostart::Autostart(QString configDir, QString program)
    : configDir_(std::move(configDir)), program_(std::move(program)) {}

Autostart Autostart::forThisUser() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            QCoreApplication::applicationFilePath()};
}

QString Autostart::entryPath() const {
    return configDir_ + QStringLiteral("/autostart/") + entryName;
}

bool Autostart::isEnabled() const {
    return QFile::exists(entryPath());
}

bool Autostart::setEnabled(bool enabled) const {
    if (!enabled)
        return !QFile::exists(entryPath()) || QFile::remove(entryPath());
    if (!QDir().mkpath(configDir_ + QStringLiteral("/autostart")))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText().toUtf8());
    return file.commit();
}

QString Autostart::entryText() const {
    const QString exec = quotedArgument(program_) + QStringLiteral(" --minimized");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quelbrin\n"
                          "Comment=Watch the orders that still wait for a rating\n"
                          "Exec=%1\n"
                          "Icon=org.quelbrin.Quelbrin\n"
                          "Terminal=false\n"
                          "StartupWMClass=quelbrin\n"
                          // Desktops that start programs before their panel would leave no tray to hide in.
                          "X-GNOME-Autostart-enabled=true\n"
                          "X-GNOME-Autostart-Delay=2\n"
                          "X-KDE-autostart-after=panel\n"
                          "X-LXQt-Need-Tray=true\n")
        .arg(exec);
}

} // namespace quelbrin
