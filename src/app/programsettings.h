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

// Settings keys, and the timings a simulator build lets tests shorten.
struct DesktopWatchSettings {
    static constexpr const char* autoCollectKey = "autoCollect/enabled";
    static constexpr const char* periodKey = "autoCollect/periodMinutes";
    static constexpr const char* closeNoticeKey = "tray/closeNoticeShown";
    // On by default, as closing always hid the window where there is a tray.
    static constexpr const char* closeToTrayKey = "tray/closeToTray";
    // The notice of orders entering their last day; on by default.
    static constexpr const char* lastDayNoticeKey = "notices/lastDay";
    // Simulator builds only: whole timings in milliseconds for end-to-end tests.
    static constexpr const char* testPeriodKey = "autoCollect/testPeriodMs";
    static constexpr const char* testIdleKey = "autoCollect/testIdleMs";
};

} // namespace quelbrin
