// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run over one or several shops means for the schedule, from how each shop's part ended.
#include "flow/autocollect.h"
#include "market/answers.h"

#include <optional>
#include <vector>

namespace quelbrin {

// How one shop's part of a run ended.
struct ShopRunPart {
    // The sign-in or check page that stopped it; none when it was not stopped.
    Barrier barrier = Barrier::none;
    // Every page and every deal time there was was read.
    bool whole = true;
};

// shown: the shop on screen's part, none when it was not taken. others: every other shop's part,
// none when there were no others to take. With several shops, a lapse of one is that shop's own
// (told by name): the run stops at a sign-in only when no shop was collected at all.
AutoRunEnd autoRunEndOf(const std::optional<ShopRunPart>& shown,
                        const std::optional<std::vector<ShopRunPart>>& others);

} // namespace quelbrin
