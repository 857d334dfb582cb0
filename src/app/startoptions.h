// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command line asks of the program's start.

namespace quelbrin {

struct StartOptions {
    // --minimized: start hidden in the tray, as the autostart entry does; shown where the desktop
    // has no tray.
    bool minimized = false;
};

} // namespace quelbrin
