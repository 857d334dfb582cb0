// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quelbrin {

// A path as the path of an SQLite "file:" address: '?' and '#' would end it, '%' would escape.
inline std::string sqliteUriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%')
            out += "%25";
        else if (c == '?')
            out += "%3f";
        else if (c == '#')
            out += "%23";
        else
            out += c;
    }
    return out;
}

} // namespace quelbrin
