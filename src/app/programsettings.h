// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's settings file, $XDG_CONFIG_HOME/quelbrin/quelbrin.conf, whatever name the program
// was started under and whichever application object it runs in (tests have their own).
#include <QSettings>

namespace quelbrin {

class ProgramSettings : public QSettings {
public:
    ProgramSettings() : QSettings(QStringLiteral("quelbrin"), QStringLiteral("quelbrin")) {}
};

} // namespace quelbrin
