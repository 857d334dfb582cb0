// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rows of a record as the lists copy theirs to the clipboard.
#include <string>
#include <vector>

namespace quelbrin {

// Tab-separated, each line ending in a line feed; tabs and line breaks inside a cell become
// spaces, so every row stays one line.
std::string tabSeparatedText(const std::vector<std::vector<std::string>>& rows);

} // namespace quelbrin
