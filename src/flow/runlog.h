// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log of what the program did as the seller reads it (运行记录): one line per act, its cells in
// words, a filter by shop and by kind, and the shown lines as text for the clipboard or a CSV file.
#include "datetime/datetime.h"
#include "store/orderstore.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

class OrderRows;
struct GuardTurn;

inline constexpr int runLogColumnCount = 4;
using RunLogCells = std::array<std::string, runLogColumnCount>;

// 时间, 店铺, 类型, 结果.
const RunLogCells& runLogTitles();
// Every kind, in the order the filter offers them.
const std::vector<RunKind>& runKinds();
// 自动获取, 立即获取, 按钮获取, 批量评价, 临期自动好评, 登录失效, 存档问题, 提醒.
std::string runKindText(RunKind kind);
// The shop's nick as it was then, its id when none was known, nothing for an act of no shop.
std::string runShopText(const RunLine& line);
// Time in the seller's own time zone, to the second.
RunLogCells runLogCells(const RunLine& line);

struct RunLogFilter {
    std::string seller; // empty: every shop
    std::optional<RunKind> kind;

    bool admits(const RunLine& line) const;
};

std::vector<RunLine> filterRunLog(const std::vector<RunLine>& log, const RunLogFilter& filter);

// A run's end as its line says it: the status bar's last words, then the open orders of both
// lists as the status bar counts them.
std::string runOutcomeText(const std::string& said, const OrderRows& bothUnrated, const OrderRows& buyerRated,
                           DateTime now);

// A guard turn's line: the deal times it read again, the orders it rated, and the sign-in or check
// page that stopped it (only when told, the first time); empty for a turn that did nothing, as
// most minutes' turns do.
std::string guardTurnText(const GuardTurn& turn, bool told);

// The titles, then a line per act, as the lists copy their rows.
std::string runLogAsTabSeparatedText(const std::vector<RunLine>& lines);
// The titles and a line per act, as a CSV file a spreadsheet opens in Chinese.
std::string runLogAsCsv(const std::vector<RunLine>& lines);

} // namespace quelbrin
