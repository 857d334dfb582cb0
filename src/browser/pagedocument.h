// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quelbrin {

// A loaded document as it stood when its load completed: what the browser hands out as its
// document object. Held by shared pointer, so a slot keeps the one it took alive.
struct PageDocument {
    std::string address;
    std::string html;
    // The load completed and the server answered no error status.
    bool loaded = true;
    // The rating form sent from the page before, as the form watch kept it (JSON); empty for none.
    std::string sentRating;
};

} // namespace quelbrin
