// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last-day guard at work: when it may act, and one turn of it over both lists. A turn reads
// again the deal times too old to trust, then rates the orders due 好评 through the rating batch,
// the seller's own path: same pace, each confirmed by the marketplace, never twice.
#include "flow/autocollect.h"
#include "flow/flowcontext.h"
#include "flow/handlers.h"
#include "flow/lastdayguard.h"
#include "market/answers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

class OrderRows;

// One shop's guard as its seller set it up.
struct GuardSettings {
    bool on = false;
    int hours = defaultGuardHours;
    std::string comment;
};

// What one turn did.
struct GuardTurn {
    int looked = 0; // deal times read again from the marketplace
    int rated = 0;  // confirmed by the marketplace
    // A sign-in or check page stopped the turn, or a lapse already known kept it from starting.
    Barrier barrier = Barrier::none;
};

// The candidates of both lists as the lists and the flow state hold them now.
std::vector<GuardCandidate> guardCandidates(const FlowState& state, const OrderRows& bothUnrated,
                                            const OrderRows& buyerRated);

// Seconds since the epoch at the marketplace's wall-clock reading now, and back.
std::int64_t marketEpochSeconds(DateTime marketTime);
DateTime marketTimeOfEpochSeconds(std::int64_t seconds);

class GuardTurnTaker {
public:
    // rate runs a rating batch and returns when it is over.
    using Rate = std::function<void(const RatingRequest&)>;
    // The pace between two detail pages, as in a collection run.
    static constexpr int pauseBetweenReads = 1000;

    GuardTurnTaker(FlowContext& flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList, Rate rate);

    // Nothing while a run, a batch or an identity is under way, or with no seller.
    GuardTurn take(const GuardSettings& settings);

private:
    // Reads order's deal time from its detail page into its row; the barrier that stopped it, if any.
    Barrier look(const std::string& order, int& looked);

    FlowContext& flow_;
    OrderRows& bothUnratedList_;
    OrderRows& buyerRatedList_;
    Rate rate_;
};

enum class GuardStep {
    off,  // not on, nobody signed in, or waiting for the seller to sign in again
    wait, // the seller or the program is busy: the next occasion
    act,  // take a turn now
};

// What the guard tells the seller.
struct GuardNotice {
    std::string title;
    std::string text;
    // A click on it opens the record of ratings.
    bool opensRecord = false;
};

// When the guard may act, and what it says after a turn: once for a lapse, then quiet until the
// seller has signed in again.
class GuardTiming {
public:
    explicit GuardTiming(std::int64_t idleNeeded = AutoCollectTimings{}.idleNeeded);

    // At a minute tick or the end of a run.
    GuardStep onOccasion(bool on, const AutoCollectConditions& conditions) const;
    // Neither the seller nor the program is busy: the moment any shop's guard may act in.
    bool momentRight(const AutoCollectConditions& conditions) const;
    std::vector<GuardNotice> onTurnTaken(const GuardTurn& turn, const std::string& nick, int hours);
    void onSignedIn() { waitingForSignIn_ = false; }
    bool waitingForSignIn() const { return waitingForSignIn_; }

private:
    std::int64_t idleNeeded_;
    bool waitingForSignIn_ = false;
};

inline constexpr const char* guardTitle = "临期自动好评";
inline constexpr const char* guardStoppedTitle = "临期自动好评未完成";

} // namespace quelbrin
