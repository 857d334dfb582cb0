// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/patterns.h"

#include <boost/regex.hpp>

#include <array>
#include <stdexcept>

namespace quelbrin {
namespace {

const boost::regex& compiled(Pattern pattern) {
    // Default Perl syntax: "." crosses line breaks and "$" also matches before one.
    static const std::array<boost::regex, 6> patterns{
        boost::regex("://(.*?)$"),
        boost::regex("<TITLE>(.*?)</TITLE>"),
        boost::regex("<!-- end vmcommon/mytaobao -->\r\n\n.*?<img "
                     "src=\"//(.*?)\".*?value=\"(.*?)\".*?value=\"(.*?)\""),
        boost::regex("<!--begin 订单块list begin -->(.*?)<!--end 订单块list end -->"),
        boost::regex("data-orderid=\"(.*?)\".*?data-nick=\"(.*?)\""),
        boost::regex("class=\"confirm-time\">(.*?)</span>"),
    };
    return patterns[static_cast<std::size_t>(pattern)];
}

Match toMatch(const boost::cmatch& found, const char* base) {
    Match match;
    match.groups.resize(found.size());
    // Boost numbers its groups with int.
    for (int i = 0; i < static_cast<int>(found.size()); ++i) {
        if (found[i].matched) {
            match.groups[static_cast<std::size_t>(i)] = {static_cast<std::size_t>(found[i].first - base),
                                                         static_cast<std::size_t>(found[i].length()), true};
        }
    }
    return match;
}

} // namespace

std::vector<Match> searchAll(Pattern pattern, std::string_view text) {
    std::vector<Match> matches;
    const boost::regex& re = compiled(pattern);
    const char* const base = text.data();
    const char* const end = base + text.size();
    const char* from = base;
    boost::cmatch found;
    try {
        // Each search treats its starting point as the start of a text of its own.
        while (from != end && boost::regex_search(from, end, found, re)) {
            matches.push_back(toMatch(found, base));
            if (found[0].length() == 0) {
                break; // an empty match would repeat forever; none of the six patterns can give one
            }
            from = found[0].second;
        }
    } catch (const std::runtime_error&) {
        // The engine gave up on this text (its backtracking limits); what was found so far stands.
    }
    return matches;
}

std::optional<Match> searchFirst(Pattern pattern, std::string_view text) {
    boost::cmatch found;
    try {
        if (!text.empty() &&
            boost::regex_search(text.data(), text.data() + text.size(), found, compiled(pattern))) {
            return toMatch(found, text.data());
        }
    } catch (const std::runtime_error&) {
    }
    return std::nullopt;
}

std::string groupText(std::string_view text, const Match& match, int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= match.groups.size()) {
        return {};
    }
    const Match::Group& group = match.groups[static_cast<std::size_t>(n)];
    if (!group.matched || group.offset > text.size()) {
        return {};
    }
    return std::string(text.substr(group.offset, group.length));
}

} // namespace quelbrin
