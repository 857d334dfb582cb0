// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How many orders of each list are still open and how many of them close within 24 hours.
#include "flow/flowcontext.h"
#include "market/answers.h"
#include "orders/ordering.h"

#include <cstdint>
#include <string>

namespace quelbrin {

class OrderRows;

// For example "双方未评价 37 单，24小时内到期 3 单；对方已评价 5 单，24小时内到期 0 单".
std::string listSummaryText(OpenOrderCounts bothUnrated, OpenOrderCounts buyerRated);

// What the seller is to do about a sign-in or check page, in the words every status and notice
// uses, e.g. 登录已失效，请在浏览器中重新登录; empty for none.
std::string barrierAdvice(Barrier barrier);

// A time (seconds since the epoch) in the seller's own time zone, as strftime writes format.
std::string localTimeText(std::int64_t seconds, const char* format);

// Counts both lists at flow.now() and shows the text through the controls.
void showListSummaries(const FlowContext& flow, const OrderRows& bothUnrated, const OrderRows& buyerRated);

} // namespace quelbrin
