// SPDX-License-Identifier: GPL-3.0-or-later
#include "queryform.h"

#include <array>
#include <vector>

namespace marketsim {

namespace {

struct Field {
    const char* key;
    const char* bothUnrated; // nullptr: checked apart
    const char* buyerRated;
};

constexpr std::array<Field, 33> fields = {{
    {"event_submit_do_query", "1", "1"},
    {"closeorder_flag", "1", "1"},
    {"isArchive", "false", "false"},
    {"isArchiveDefault", "0", "0"},
    {"user_type", "1", "1"},
    {"pageNum", nullptr, nullptr},
    {"order", "desc", "desc"},
    {"order_type", "orderList", "orderList"},
    {"isQueryMore", "", "false"},
    {"select_shop_name", "", ""},
    {"isOwnOfficialShop", "false", "false"},
    {"sellerNumID", nullptr, nullptr},
    {"from_flag", "", ""},
    {"timeStamp", "", ""},
    {"sessionID", "", ""},
    {"authType", "1", "1"},
    {"auctionTitle", "", ""},
    {"bizOrderTimeBegin", "", ""},
    {"bizOrderHourBegin", "00", "00"},
    {"bizOrderMinBegin", "", "00"},
    {"bizOrderTimeEnd", "", ""},
    {"bizOrderHourEnd", "00", "00"},
    {"bizOrderMinEnd", "", "00"},
    {"buyerNick", "", ""},
    {"auctionStatus", "ALL", "ALL"},
    {"commentStatus", "I_HAS_NOT_COMMENT", "OTHER_HAS_COMMENT"},
    {"bizOrderId", "", ""},
    {"logisticsService", "ALL", "ALL"},
    {"tradeDissension", "ALL", "ALL"},
    {"auctionType", "0", "0"},
    {"queryBizType", "", ""},
    {"shopName", "All", "All"},
    {"action", "itemlist/QueryAction", "itemlist/QueryAction"},
}};

std::vector<std::string_view> split(std::string_view body) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto amp = body.find('&', start);
        parts.push_back(body.substr(start, amp == std::string_view::npos ? amp : amp - start));
        if (amp == std::string_view::npos)
            return parts;
        start = amp + 1;
    }
}

bool plainPositiveNumber(std::string_view s) {
    if (s.empty() || s.size() > 6 || s[0] == '0')
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QueryForm refuse(std::string reason) {
    QueryForm f;
    f.reason = std::move(reason);
    return f;
}

} // namespace

QueryForm checkQueryForm(std::string_view body, std::string_view sellerId) {
    auto parts = split(body);
    if (parts.size() != fields.size())
        return refuse("expected 33 fields, got " + std::to_string(parts.size()));

    QueryForm form;
    auto status = parts[25];
    if (status == "commentStatus=I_HAS_NOT_COMMENT")
        form.kind = OrderKind::bothUnrated;
    else if (status == "commentStatus=OTHER_HAS_COMMENT")
        form.kind = OrderKind::buyerRated;
    else
        return refuse("field 26 is not a known commentStatus: " + std::string(status));

    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        std::string_view part = parts[i];
        std::string prefix = std::string(f.key) + "=";
        std::string at = "field " + std::to_string(i + 1) + " (" + f.key + ")";
        if (part.substr(0, prefix.size()) != prefix)
            return refuse(at + " expected, got \"" + std::string(part) + "\"");
        std::string_view value = part.substr(prefix.size());
        if (i == 5) {
            if (!plainPositiveNumber(value))
                return refuse(at + " is not a page number: \"" + std::string(value) + "\"");
            form.page = std::stoi(std::string(value));
            continue;
        }
        if (i == 11) {
            if (value != sellerId)
                return refuse(at + " is \"" + std::string(value) + "\", not the signed-in seller's id");
            continue;
        }
        std::string_view expected = form.kind == OrderKind::bothUnrated ? f.bothUnrated : f.buyerRated;
        if (value != expected)
            return refuse(at + " must be \"" + std::string(expected) + "\", got \"" + std::string(value) +
                          "\"");
    }
    form.valid = true;
    return form;
}

} // namespace marketsim
