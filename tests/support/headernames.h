// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTTP header names compare without regard to letter case.
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelbrin::test {

inline bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value of the first header of that name.
inline std::optional<std::string> firstHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                                              std::string_view name) {
    for (const auto& [k, v] : headers)
        if (sameLetters(k, name))
            return v;
    return std::nullopt;
}

} // namespace quelbrin::test
