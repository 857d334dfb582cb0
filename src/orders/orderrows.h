// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelbrin {

enum OrderColumn : int {
    orderNumberColumn = 0,
    buyerAccountColumn = 1,
    dealTimeColumn = 2,
    daysLeftColumn = 3
};
inline constexpr int orderColumnCount = 4;
// What the days-left cell shows for a row whose deal time could not be read.
inline constexpr std::string_view dealTimeUnreadText = "未取到";
// The tip of an order number a rating batch had to leave unrated.
inline constexpr std::string_view ratingSkippedTip = "批量评价未完成，请重试或手动评价";
// The tip of an order whose rating was submitted and whose result no page has told yet: shown on
// its order number and after its days left.
inline constexpr std::string_view ratingUnconfirmedTip =
    "待确认：评价已提交，结果未确认。不会再次提交；请在评价管理中核对，或双击打开评价页";
// The tip of an order the seller keeps from the last-day guard: shown after its days left.
inline constexpr std::string_view guardExcludedTip = "不自动评价：临期自动好评不会评价此单，由您自己评价";

// The row operations of an order list. Rows count from 0 at the top; -1 is no row.
// Reading a cell that does not exist gives the empty text; writing or deleting one changes nothing.
class OrderRows {
public:
    virtual ~OrderRows() = default;

    virtual int rowCount() const = 0;
    virtual std::string cellText(int row, int column) const = 0;
    virtual void setCellText(int row, int column, const std::string& text) = 0;
    // First row from the top whose order number equals orderNumber as a whole, ASCII case ignored.
    virtual int findOrder(std::string_view orderNumber) const = 0;
    // Inserts at position (beyond the end or negative appends); returns the new row's index.
    virtual int insertOrder(int position, const std::string& orderNumber) = 0;
    virtual void deleteRow(int row) = 0;
    // With several rows selected: the current row (the last one clicked) if it is among them,
    // otherwise the topmost selected row.
    virtual int selectedRow() const = 0;
    // A row whose detail page could not be read, shown apart from one whose page has no deal time.
    virtual void setDealTimeUnread(int row, bool unread) = 0;
    virtual bool dealTimeUnread(int row) const = 0;
    // A row a rating batch had to leave unrated, marked so the seller sees which ones.
    virtual void setRatingSkipped(int row, bool skipped) = 0;
    virtual bool ratingSkipped(int row) const = 0;
    // A row whose rating was submitted and not yet confirmed (待确认).
    virtual void setRatingUnconfirmed(int row, bool unconfirmed) = 0;
    virtual bool ratingUnconfirmed(int row) const = 0;
    // A row the seller keeps from the last-day guard (不自动评价).
    virtual void setGuardExcluded(int row, bool excluded) = 0;
    virtual bool guardExcluded(int row) const = 0;
    // The days-left cell together with the figure its text was formatted from; writing the cell
    // with setCellText drops the figure, so a figure never outlives its text.
    virtual void setDaysLeft(int row, const std::string& text, std::optional<double> days) = 0;
    virtual std::optional<double> daysLeft(int row) const = 0;
    virtual void setRowValue(int row, std::int32_t value) = 0;
    // Stable reorder; compare receives two row values and answers <0, 0 or >0.
    virtual void sortRows(const std::function<int(std::int32_t, std::int32_t)>& compare) = 0;
    // Puts old row order[i] at row i, each row keeping its cells and value; an order that does not
    // name every row exactly once changes nothing.
    virtual void reorderRows(const std::vector<int>& order) = 0;
};

} // namespace quelbrin
