#pragma once
// What the command line asks of the program's start.

namespace quelbrin {

struct StartOptions {
    // --minimized: start hidden in the tray. Accepted now so that entries written with it work;
    // the window still shows until the program has a tray.
    bool minimized = false;
};

} // namespace quelbrin
