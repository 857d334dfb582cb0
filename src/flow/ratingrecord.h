// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of ratings as the seller reads it (评价记录): one line per rating the program made or
// saw confirmed, its cells in words, a filter by shop, by way and by date, and the shown lines as
// text for the clipboard or a CSV file.
#include "store/orderstore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

inline constexpr int recordColumnCount = 8;
using RecordCells = std::array<std::string, recordColumnCount>;

// 店铺, 订单号, 买家, 时间, 评价, 内容, 方式, 结果.
const RecordCells& recordTitles();

// 手动, 批量, 临期自动.
std::string wayText(RatingWay way);
// 好评, 中评, 差评; 未知 for the seller's own hand, which the page does not tell.
std::string gradeText(RatingGrade grade);
// 已评价, 评价失败：why, 待确认.
std::string resultText(const RecordedRating& rating);
// The shop's nick as it was then, or its id when none was known.
std::string shopText(const RecordedRating& rating);
// Time in the seller's own time zone, to the second.
RecordCells recordCells(const RecordedRating& rating);

struct RecordFilter {
    std::string seller; // empty: every shop
    std::optional<RatingWay> way;
    std::optional<std::int64_t> from; // made at or after
    std::optional<std::int64_t> to;   // made before

    bool admits(const RecordedRating& rating) const;
};

std::vector<RecordedRating> filterRecord(const std::vector<RecordedRating>& record,
                                         const RecordFilter& filter);

// As the lists copy their rows: the titles, then a line per rating, tab-separated, each line
// ending in a line feed; tabs and line breaks inside a cell become spaces.
std::string recordAsTabSeparatedText(const std::vector<RecordedRating>& ratings);
// The titles and a line per rating, as a CSV file a spreadsheet opens in Chinese.
std::string recordAsCsv(const std::vector<RecordedRating>& ratings);

} // namespace quelbrin
