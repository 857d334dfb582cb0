// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/runlog.h"

#include "flow/guardturn.h"
#include "flow/summaries.h"
#include "flow/tabletext.h"
#include "orders/csvtext.h"
#include "orders/ordering.h"

#include <algorithm>
#include <iterator>

namespace quelbrin {

namespace {

std::vector<std::vector<std::string>> runLogRows(const std::vector<RunLine>& lines) {
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(runLogTitles().begin(), runLogTitles().end());
    for (const RunLine& line : lines) {
        const RunLogCells cells = runLogCells(line);
        rows.emplace_back(cells.begin(), cells.end());
    }
    return rows;
}

} // namespace

const RunLogCells& runLogTitles() {
    static const RunLogCells titles{"时间", "店铺", "类型", "结果"};
    return titles;
}

const std::vector<RunKind>& runKinds() {
    static const std::vector<RunKind> kinds{RunKind::scheduled, RunKind::now,   RunKind::button,
                                            RunKind::batch,     RunKind::guard, RunKind::lapse,
                                            RunKind::store,     RunKind::notice};
    return kinds;
}

std::string runKindText(RunKind kind) {
    switch (kind) {
    case RunKind::scheduled:
        return "自动获取";
    case RunKind::now:
        return "立即获取";
    case RunKind::button:
        return "按钮获取";
    case RunKind::batch:
        return "批量评价";
    case RunKind::guard:
        return "临期自动好评";
    case RunKind::lapse:
        return "登录失效";
    case RunKind::store:
        return "存档问题";
    case RunKind::notice:
        break;
    }
    return "提醒";
}

std::string runShopText(const RunLine& line) {
    return line.shop.empty() ? line.seller : line.shop;
}

RunLogCells runLogCells(const RunLine& line) {
    return {localTimeText(line.at, "%Y-%m-%d %H:%M:%S"), runShopText(line), runKindText(line.kind),
            line.outcome};
}

bool RunLogFilter::admits(const RunLine& line) const {
    return (seller.empty() || line.seller == seller) && (!kind || line.kind == *kind);
}

std::vector<RunLine> filterRunLog(const std::vector<RunLine>& log, const RunLogFilter& filter) {
    std::vector<RunLine> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                 [&filter](const RunLine& line) { return filter.admits(line); });
    return out;
}

std::string runOutcomeText(const std::string& said, const OrderRows& bothUnrated, const OrderRows& buyerRated,
                           DateTime now) {
    const std::string counts =
        listSummaryText(countOpenOrders(bothUnrated, now), countOpenOrders(buyerRated, now));
    return said.empty() ? counts : said + "。" + counts;
}

std::string guardTurnText(const GuardTurn& turn, bool told) {
    const bool stopped = turn.barrier != Barrier::none && told;
    if (turn.looked == 0 && turn.rated == 0 && !stopped)
        return {};
    std::string text =
        "重新读取成交时间" + std::to_string(turn.looked) + "笔，自动好评" + std::to_string(turn.rated) + "笔";
    if (stopped)
        text += "；未完成：" + barrierAdvice(turn.barrier);
    return text;
}

std::string runLogAsTabSeparatedText(const std::vector<RunLine>& lines) {
    return tabSeparatedText(runLogRows(lines));
}

std::string runLogAsCsv(const std::vector<RunLine>& lines) {
    return csvText(runLogRows(lines));
}

} // namespace quelbrin
