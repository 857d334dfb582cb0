// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The six fixed patterns the program reads marketplace pages with, and the search rule they share.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelbrin {

enum class Pattern { address, title, identity, orderBlock, orderPair, dealTime };

struct Match {
    struct Group {
        std::size_t offset = 0;
        std::size_t length = 0;
        bool matched = false;
    };
    std::vector<Group> groups; // 0 is the whole match
};

// Every match left to right, each search starting where the previous one ended. If the engine
// gives up on a text (backtracking limits), the matches found so far are the result.
std::vector<Match> searchAll(Pattern pattern, std::string_view text);
// The first match searchAll would give, without searching on behind it.
std::optional<Match> searchFirst(Pattern pattern, std::string_view text);
// The text of group n cut from the searched text; empty for a group that took no part.
std::string groupText(std::string_view text, const Match& match, int n);

} // namespace quelbrin
