// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/rowtext.h"

#include <algorithm>

namespace quelbrin {
namespace {

void appendField(std::string& out, std::string field) {
    std::replace_if(
        field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    out += field;
}

void appendLine(std::string& out, const std::array<std::string, orderColumnCount>& fields) {
    for (int c = 0; c < orderColumnCount; ++c) {
        if (c > 0) {
            out += '\t';
        }
        appendField(out, fields[static_cast<std::size_t>(c)]);
    }
    out += '\n';
}

} // namespace

std::string shownCellText(const OrderRows& list, int row, int column) {
    std::string text = list.cellText(row, column);
    if (column == daysLeftColumn && text.empty() && list.dealTimeUnread(row)) {
        return std::string(dealTimeUnreadText);
    }
    return text;
}

std::string rowsAsTabSeparatedText(const OrderRows& list, const std::vector<int>& rows,
                                   const std::array<std::string, orderColumnCount>& titles) {
    std::string out;
    appendLine(out, titles);
    for (const int row : rows) {
        std::array<std::string, orderColumnCount> cells;
        for (int c = 0; c < orderColumnCount; ++c) {
            cells[static_cast<std::size_t>(c)] = shownCellText(list, row, c);
        }
        appendLine(out, cells);
    }
    return out;
}

} // namespace quelbrin
