// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting with the desktop: an XDG autostart entry that the program writes and removes. Whether it
// is on is read from the entry as the desktop reads it: one removed by hand, or switched off by the
// desktop's own settings (Hidden=true, X-GNOME-Autostart-enabled=false), reads as off.
#include <QString>

namespace quelbrin {

class Autostart {
public:
    // configDir is the user's configuration folder ($XDG_CONFIG_HOME); program the path that starts
    // the program.
    Autostart(QString configDir, QString program);
    // The user's configuration folder and the running program.
    static Autostart forThisUser();

    QString entryPath() const;
    bool isEnabled() const;
    // Writes or removes the entry; false, with the entry as it was, when the folder refuses.
    bool setEnabled(bool enabled) const;

    // The entry's text: starts the program hidden in the tray when the desktop has one.
    QString entryText() const;

private:
    QString configDir_;
    QString program_;
};

} // namespace quelbrin
