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
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // Desktops switch an entry off by keeping it with one of these keys set, not by removing it.
    bool inMainGroup = false;
    for (const QByteArray& raw : entry.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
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
