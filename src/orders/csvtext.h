// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rows as a CSV file that a spreadsheet on the seller's desktop opens in Chinese.
#include <string>
#include <vector>

namespace quelbrin {

// UTF-8 with a byte-order mark, CRLF line ends, fields quoted where they need it (RFC 4180). A field
// that a spreadsheet would run as a formula (starting with = + - @, a tab or a carriage return) is
// written behind an apostrophe, so a buyer's nick can never become one.
std::string csvText(const std::vector<std::vector<std::string>>& rows);

} // namespace quelbrin
