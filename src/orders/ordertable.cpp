// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/ordertable.h"

#include <algorithm>

namespace quelbrin {
namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string OrderRow::*cellOf(int column) {
    switch (column) {
    case orderNumberColumn:
        return &OrderRow::orderNumber;
    case buyerAccountColumn:
        return &OrderRow::buyerAccount;
    case dealTimeColumn:
        return &OrderRow::dealTimeText;
    case daysLeftColumn:
        return &OrderRow::daysLeftText;
    default:
        return nullptr;
    }
}

} // namespace

int OrderRowTable::rowCount() const {
    return static_cast<int>(rows_.size());
}

std::string OrderRowTable::cellText(int row, int column) const {
    std::string OrderRow::*cell = cellOf(column);
    if (row < 0 || row >= rowCount() || cell == nullptr) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)].*cell;
}

void OrderRowTable::setCellText(int row, int column, const std::string& text) {
    std::string OrderRow::*cell = cellOf(column);
    if (row < 0 || row >= rowCount() || cell == nullptr) {
        return;
    }
    OrderRow& target = rows_[static_cast<std::size_t>(row)];
    target.*cell = text;
    if (column == daysLeftColumn) {
        target.daysLeft.reset();
    }
}

void OrderRowTable::setDaysLeft(int row, const std::string& text, std::optional<double> days) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    OrderRow& target = rows_[static_cast<std::size_t>(row)];
    target.daysLeftText = text;
    target.daysLeft = days;
}

std::optional<double> OrderRowTable::daysLeft(int row) const {
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(row)].daysLeft;
}

int OrderRowTable::findOrder(std::string_view orderNumber) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [orderNumber](const OrderRow& row) {
        return equalsIgnoringAsciiCase(row.orderNumber, orderNumber);
    });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int OrderRowTable::insertOrder(int position, const std::string& orderNumber) {
    if (position < 0 || position > rowCount()) {
        position = rowCount();
    }
    OrderRow row;
    row.orderNumber = orderNumber;
    rows_.insert(rows_.begin() + position, std::move(row));
    return position;
}

void OrderRowTable::deleteRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_.erase(rows_.begin() + row);
}

void OrderRowTable::setDealTimeUnread(int row, bool unread) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].dealTimeUnread = unread;
}

bool OrderRowTable::dealTimeUnread(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].dealTimeUnread;
}

void OrderRowTable::setRatingSkipped(int row, bool skipped) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].ratingSkipped = skipped;
}

bool OrderRowTable::ratingSkipped(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].ratingSkipped;
}

void OrderRowTable::setRatingUnconfirmed(int row, bool unconfirmed) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].ratingUnconfirmed = unconfirmed;
}

bool OrderRowTable::ratingUnconfirmed(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].ratingUnconfirmed;
}

void OrderRowTable::setGuardExcluded(int row, bool excluded) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].guardExcluded = excluded;
}

bool OrderRowTable::guardExcluded(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].guardExcluded;
}

void OrderRowTable::setRowValue(int row, std::int32_t value) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].rowValue = value;
}

void OrderRowTable::sortRows(const std::function<int(std::int32_t, std::int32_t)>& compare) {
    reorderRows(sortedOrder(compare));
}

std::vector<int>
OrderRowTable::sortedOrder(const std::function<int(std::int32_t, std::int32_t)>& compare) const {
    // The values travel with their row indices, so the sort never reaches into the rows themselves.
    struct Entry {
        std::int32_t value;
        int row;
    };
    std::vector<Entry> entries(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        entries[i] = {rows_[i].rowValue, static_cast<int>(i)};
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [&compare](const Entry& a, const Entry& b) { return compare(a.value, b.value) < 0; });
    std::vector<int> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(), [](const Entry& e) { return e.row; });
    return order;
}

bool OrderRowTable::isOrderOfRows(const std::vector<int>& order) const {
    if (order.size() != rows_.size()) {
        return false;
    }
    std::vector<bool> seen(order.size(), false);
    for (const int old : order) {
        if (old < 0 || old >= rowCount() || seen[static_cast<std::size_t>(old)]) {
            return false;
        }
        seen[static_cast<std::size_t>(old)] = true;
    }
    return true;
}

void OrderRowTable::reorderRows(const std::vector<int>& order) {
    if (!isOrderOfRows(order)) {
        return;
    }
    std::vector<OrderRow> sorted;
    sorted.reserve(rows_.size());
    for (const int from : order) {
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(from)]));
    }
    rows_ = std::move(sorted);
}

} // namespace quelbrin
