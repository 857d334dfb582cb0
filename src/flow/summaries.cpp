// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/summaries.h"

#include "orders/orderrows.h"

#include <ctime>

namespace quelbrin {
namespace {

std::string countsText(const char* listName, OpenOrderCounts counts) {
    return std::string(listName) + " " + std::to_string(counts.open) + " 单，24小时内到期 " +
           std::to_string(counts.closingSoon) + " 单";
}

} // namespace

std::string listSummaryText(OpenOrderCounts bothUnrated, OpenOrderCounts buyerRated) {
    return countsText("双方未评价", bothUnrated) + "；" + countsText("对方已评价", buyerRated);
}

void showListSummaries(const FlowContext& flow, const OrderRows& bothUnrated, const OrderRows& buyerRated) {
    const DateTime now = flow.now();
    flow.controls.showListSummary(
        listSummaryText(countOpenOrders(bothUnrated, now), countOpenOrders(buyerRated, now)));
}

std::string barrierAdvice(Barrier barrier) {
    switch (barrier) {
    case Barrier::signIn:
        return "登录已失效，请在浏览器中重新登录";
    case Barrier::verification:
        return "需要安全验证，请在浏览器中完成验证";
    case Barrier::none:
        break;
    }
    return {};
}

std::string localTimeText(std::int64_t seconds, const char* format) {
    const auto at = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : std::string();
}

} // namespace quelbrin
