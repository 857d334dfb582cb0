// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last-day guard's choice: of a shop's listed orders, which it may rate 好评 now, and which it
// must look at on the marketplace first. Plain logic; the guard's timing and its batch live elsewhere.
#include "datetime/datetime.h"

#include <string>
#include <vector>

namespace quelbrin {

// How close to the end the guard acts, in hours; the seller picks one of these.
inline constexpr int guardHourChoices[] = {6, 12, 24};
inline constexpr int defaultGuardHours = 12;
// A settings value that is not one of the choices gives the default.
int guardHoursOrDefault(int hours);

// A deal time read longer ago than this is read again before the guard trusts it.
inline constexpr double guardDealTimeFreshDays = 1.0;

struct GuardCandidate {
    std::string order;
    std::string sellerId;
    // minDateTime when it did not read.
    DateTime dealTime = minDateTime;
    // Marketplace time when the deal time was read; minDateTime when that is not known.
    DateTime dealTimeReadAt = minDateTime;
    // The seller keeps this order for themselves.
    bool excluded = false;
    // Submitted once with no answer from the marketplace: never submitted again until settled.
    bool unconfirmed = false;
    bool triedByGuard = false;
};

struct GuardChoice {
    // Most urgent first.
    std::vector<std::string> rate;
    // Due by their stored deal time, which is too old to act on: read it again first.
    std::vector<std::string> lookFirst;
};

// Orders of sellerId whose window closes within hours but has not closed, less those excluded,
// unconfirmed or already tried by the guard.
GuardChoice chooseForGuard(const std::vector<GuardCandidate>& candidates, const std::string& sellerId,
                           int hours, DateTime now);

// The notice after the guard rated: 已自动好评N单（店铺“nick”，剩余不足H小时）.
std::string guardRatedNotice(std::size_t count, const std::string& nick, int hours);

} // namespace quelbrin
