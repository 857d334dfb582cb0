#include "orders/ordertable.h"

#include <algorithm>
#include <numeric>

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
    rows_[static_cast<std::size_t>(row)].*cell = text;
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
    // The selection stays on its row, as in a list control.
    if (selected_ >= position) {
        ++selected_;
    }
    return position;
}

void OrderRowTable::deleteRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_.erase(rows_.begin() + row);
    if (selected_ == row) {
        selected_ = -1;
    } else if (selected_ > row) {
        --selected_;
    }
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

void OrderRowTable::setRowValue(int row, std::int32_t value) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].rowValue = value;
}

void OrderRowTable::sortRows(const std::function<int(std::int32_t, std::int32_t)>& compare) {
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this, &compare](std::size_t a, std::size_t b) {
        return compare(rows_[a].rowValue, rows_[b].rowValue) < 0;
    });
    std::vector<OrderRow> sorted;
    sorted.reserve(rows_.size());
    int selected = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows_[order[i]]));
        if (static_cast<int>(order[i]) == selected_) {
            selected = static_cast<int>(i);
        }
    }
    rows_ = std::move(sorted);
    selected_ = selected;
}

} // namespace quelbrin
