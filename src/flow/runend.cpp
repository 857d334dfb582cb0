// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/runend.h"

#include <algorithm>

namespace quelbrin {

AutoRunEnd autoRunEndOf(const std::optional<ShopRunPart>& shown,
                        const std::optional<std::vector<ShopRunPart>>& others) {
    bool whole = !shown || shown->whole;
    Barrier barrier = shown ? shown->barrier : Barrier::none;
    if (others) {
        const bool shownCollected = shown && shown->barrier == Barrier::none;
        // As for every other shop: one stopped at a sign-in missed nothing a retry would read.
        whole = !shown || shown->whole || !shownCollected;
        const bool anyCollected =
            shownCollected || std::any_of(others->begin(), others->end(), [](const ShopRunPart& part) {
                return part.barrier == Barrier::none;
            });
        whole = whole && std::all_of(others->begin(), others->end(), [](const ShopRunPart& part) {
                    return part.whole || part.barrier != Barrier::none;
                });
        barrier = anyCollected ? Barrier::none : Barrier::signIn;
    }
    return barrier == Barrier::signIn         ? AutoRunEnd::signIn
           : barrier == Barrier::verification ? AutoRunEnd::verification
           : whole                            ? AutoRunEnd::complete
                                              : AutoRunEnd::incomplete;
}

} // namespace quelbrin
