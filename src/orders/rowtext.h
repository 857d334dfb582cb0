// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Row cells as the seller sees them, and selected rows as text for a spreadsheet.
#include "orders/orderrows.h"

#include <array>
#include <string>
#include <vector>

namespace quelbrin {

// The cell's text, except that an empty days-left cell of a row whose deal time could not be read
// shows dealTimeUnreadText.
std::string shownCellText(const OrderRows& list, int row, int column);

// A header line of the titles, then one line per row in the order given: the four shown cells
// separated by tabs, each line ending in a line feed (the clipboard turns it into the platform's
// own line end). Tabs and line breaks inside a cell become spaces.
std::string rowsAsTabSeparatedText(const OrderRows& list, const std::vector<int>& rows,
                                   const std::array<std::string, orderColumnCount>& titles);

} // namespace quelbrin
