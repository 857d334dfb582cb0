// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/ratingrecord.h"

#include "flow/summaries.h"
#include "flow/tabletext.h"
#include "orders/csvtext.h"

#include <algorithm>
#include <string_view>

namespace quelbrin {

namespace {

// The marketplace's refusal pages say 评价失败 themselves; it is said once.
std::string refusalReason(std::string reason) {
    constexpr std::string_view failed = "评价失败";
    if (reason.rfind(failed, 0) != 0)
        return reason;
    reason.erase(0, failed.size());
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string_view mark : {" ", "-", ":", "：", "－", "—"})
            if (reason.rfind(mark, 0) == 0) {
                reason.erase(0, mark.size());
                cut = true;
            }
    }
    return reason;
}

} // namespace

const RecordCells& recordTitles() {
    static const RecordCells titles{"店铺", "订单号", "买家", "时间", "评价", "内容", "方式", "结果"};
    return titles;
}

std::string wayText(RatingWay way) {
    switch (way) {
    case RatingWay::hand:
        return "手动";
    case RatingWay::guard:
        return "临期自动";
    case RatingWay::batch:
        break;
    }
    return "批量";
}

std::string gradeText(RatingGrade grade) {
    switch (grade) {
    case RatingGrade::good:
        return "好评";
    case RatingGrade::neutral:
        return "中评";
    case RatingGrade::bad:
        return "差评";
    case RatingGrade::unknown:
        break;
    }
    return "未知";
}

std::string resultText(const RecordedRating& rating) {
    switch (rating.result) {
    case RecordResult::rated:
        return "已评价";
    case RecordResult::refused: {
        const std::string why = refusalReason(rating.reason);
        return "评价失败：" + (why.empty() ? std::string("评价未被受理") : why);
    }
    case RecordResult::notTaken:
        return "评价失败：未生效";
    case RecordResult::unconfirmed:
        break;
    }
    return "待确认";
}

std::string shopText(const RecordedRating& rating) {
    return rating.shop.empty() ? rating.seller : rating.shop;
}

RecordCells recordCells(const RecordedRating& rating) {
    return {shopText(rating),
            rating.number,
            rating.buyer,
            localTimeText(rating.made, "%Y-%m-%d %H:%M:%S"),
            gradeText(rating.grade),
            rating.words,
            wayText(rating.way),
            resultText(rating)};
}

bool RecordFilter::admits(const RecordedRating& rating) const {
    return (seller.empty() || rating.seller == seller) && (!way || rating.way == *way) &&
           (!from || rating.made >= *from) && (!to || rating.made < *to);
}

std::vector<RecordedRating> filterRecord(const std::vector<RecordedRating>& record,
                                         const RecordFilter& filter) {
    std::vector<RecordedRating> out;
    std::copy_if(record.begin(), record.end(), std::back_inserter(out),
                 [&filter](const RecordedRating& rating) { return filter.admits(rating); });
    return out;
}

namespace {

std::vector<std::vector<std::string>> recordRows(const std::vector<RecordedRating>& ratings) {
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back(recordTitles().begin(), recordTitles().end());
    for (const RecordedRating& rating : ratings) {
        const RecordCells cells = recordCells(rating);
        rows.emplace_back(cells.begin(), cells.end());
    }
    return rows;
}

} // namespace

std::string recordAsTabSeparatedText(const std::vector<RecordedRating>& ratings) {
    return tabSeparatedText(recordRows(ratings));
}

std::string recordAsCsv(const std::vector<RecordedRating>& ratings) {
    return csvText(recordRows(ratings));
}

} // namespace quelbrin
