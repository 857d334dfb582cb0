// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every part of the page flow works through: the platform ports, the shared state and the
// clock the days-left texts are measured against: the marketplace's, which its deal times are in.
#include "datetime/datetime.h"
#include "flow/flowstate.h"
#include "flow/listrecorder.h"
#include "flow/ports.h"
#include "market/markettime.h"

#include <functional>

namespace quelbrin {

// Part 1 of the status bar carries every message of the flow.
inline constexpr int messagePart = 1;
inline constexpr int keepAlivePeriod = 600000;
inline constexpr int daysLeftPeriod = 60000;

struct FlowContext {
    BrowserPort& browser;
    ControlsPort& controls;
    EventPump& pump;
    PageSource& pages;
    FlowState& state;
    std::function<DateTime()> now = marketNow;
    // Told of every change to the lists, to keep them between starts; none in tests that do not ask.
    ListRecorder* recorder = nullptr;
};

} // namespace quelbrin
