// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What must still hold of an order at the moment its rating form is submitted. A batch may wait
// minutes on slow pages; the seller's word, or the guard's own conditions, may have changed since
// the batch was planned, and a rating cannot be taken back.
#include "datetime/datetime.h"

#include <optional>
#include <string>

namespace quelbrin {

struct SubmitCheck {
    bool listed = true;
    bool unconfirmed = false;
    // Days left as the order's deal time gives them now; none when its deal time is unknown.
    std::optional<double> daysLeft;
    // The guard's conditions, checked only for the guard's own batch.
    struct Guard {
        bool on = false;
        int hours = 0;
        bool excluded = false;
        // Marketplace time the deal time was read; minDateTime when not known.
        DateTime dealTimeReadAt = minDateTime;
    };
    std::optional<Guard> guard;
};

enum class Hold {
    none,
    gone,        // no longer listed: rated meanwhile, or dropped by a run
    unconfirmed, // submitted once with no answer: never again until settled
    expired,     // its window closed
    guardOff,    // the guard was switched off: its batch stops
    excluded,    // the seller marked it 不自动评价
    notDue,      // no longer within the guard's hours, or its deal time is unknown
    stale,       // its deal time was read too long ago for the guard to act on
};

Hold checkBeforeSubmit(const SubmitCheck& check, DateTime now);

// The words a summary gives an order held back so: "已改为不自动评价". Empty for none and gone.
std::string holdText(Hold hold);

} // namespace quelbrin
