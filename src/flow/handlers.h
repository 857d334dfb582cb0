// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the window's controls and timers hand to the page flow. The wiring table binds each
// control event to one of these; the flow implements them.
#include "flow/ports.h"

#include <functional>
#include <string>
#include <vector>

namespace quelbrin {

struct GuardSettings;
struct GuardTurn;

enum class ListId { bothUnrated, buyerRated };

// Who made a rating, as the record of ratings names it: the seller on the page (手动), a batch the
// seller started (批量), or the last-day guard (临期自动).
enum class RatedBy { hand, batch, guard };

// Orders to rate, as the window's lists held them when the seller confirmed, in list order.
struct RatingRequest {
    struct Order {
        ListId list;
        std::string number;
    };
    std::vector<Order> orders;
    RatingResult result = RatingResult::good;
    std::string comment;
    // The batch's ratings go into the record under this.
    RatedBy by = RatedBy::batch;
    // The guard's settings for the batch's shop as they stand at each call. The guard's batch checks
    // every order against them just before its form is submitted, and without them rates nothing.
    std::function<GuardSettings()> guardNow;
};

class FlowHandlers {
public:
    virtual ~FlowHandlers() = default;

    virtual void onPageLoaded() = 0;         // every completed load of mainBrowser
    virtual void onBothUnratedClicked() = 0; // collect orders neither side has rated
    virtual void onBuyerRatedClicked() = 0;  // collect orders the buyer has rated
    virtual void onRatingManagerClicked() = 0;
    virtual void onKeepAliveTick() = 0;
    virtual void onDaysLeftTick() = 0;
    virtual void onListDoubleClicked(ListId list) = 0;
    // Called before the list reacts to the press, so the selection is the one before it.
    virtual void onListRightButtonPressed(ListId list) = 0;
    virtual void onListHeaderClicked(ListId list, int column) = 0;
    // Rates the orders one after another; returns when the batch is over. Refused while a
    // collection run or another batch is going.
    virtual void onRateOrders(const RatingRequest& request) = 0;
    // The batch stops once the order it is at is done.
    virtual void onStopRating() = 0;
    // One turn of the last-day guard: what is due in either list rated 好评 through rate, which
    // runs the batch as the window runs the seller's own.
    virtual GuardTurn onGuardTurn(const GuardSettings& settings,
                                  const std::function<void(const RatingRequest&)>& rate) = 0;
};

} // namespace quelbrin
