// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/tabletext.h"

#include <algorithm>

namespace quelbrin {

std::string tabSeparatedText(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            std::replace_if(
                cell.begin(), cell.end(), [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; },
                ' ');
            out += (c > 0 ? "\t" : "") + cell;
        }
        out += '\n';
    }
    return out;
}

} // namespace quelbrin
