// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/addresses.h"

#include "market/readers.h"
#include "quelbrin/buildconfig.h"

#include <array>
#include <utility>

namespace quelbrin {
namespace {

// Every marketplace address goes over https: the sign-in cookies must never travel in clear text,
// and a POST to http:// comes back redirected as a GET without its form.
constexpr std::string_view scheme = "https://";
constexpr std::string_view soldOrdersPath = "/trade/itemlist/list_sold_items.htm";
constexpr std::string_view detailPath = "/trade/detail/trade_item_detail.htm";

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) {
        out += part;
    }
    return out;
}

// Replaces every occurrence of needle, left to right; the text put in is never searched again.
std::string replaceAll(std::string_view text, std::string_view needle, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
        out += text.substr(from, at - from);
        out += replacement;
        from = at + needle.size();
    }
    out += text.substr(from);
    return out;
}

} // namespace

std::string startAddress() {
    return join({scheme, build::tradeHost, soldOrdersPath});
}
std::string keepAliveAddress() {
    return join({scheme, build::tradeHost, soldOrdersPath});
}
std::string accountPageAddress() {
    return join({scheme, build::accountHost, "/my_taobao.htm"});
}
std::string ratingManagerAddress() {
    return join({scheme, build::rateHost, "/myRate.htm"});
}

std::string queryAddress(QueryKind) {
    // Both kinds ask the same address; the form body tells them apart.
    return join({scheme, build::tradeHost, soldOrdersPath, "?_fmt.q._0.c=I_HAS_NOT_COMMENT"});
}

std::string accountPageKey() {
    return join({build::accountHost, "/my_taobao.htm"});
}
std::string soldOrdersKey() {
    return join({build::tradeHost, soldOrdersPath});
}
std::string ratingResultKey() {
    return join({build::rateHost, "/remarkBuyer.htm"});
}

std::string ratingPageKey() {
    return join({build::rateHost, "/remark_buyer.jhtml"});
}

std::string soldOrdersQuery(QueryKind kind, int page, std::string_view sellerId) {
    const bool buyerRated = kind == QueryKind::buyerRated;
    const std::string pageText = std::to_string(page);
    const std::string id = encodePageValue(sellerId);
    const std::array<std::pair<std::string_view, std::string_view>, 33> fields{{
        {"event_submit_do_query", "1"},
        {"closeorder_flag", "1"},
        {"isArchive", "false"},
        {"isArchiveDefault", "0"},
        {"user_type", "1"},
        {"pageNum", pageText},
        {"order", "desc"},
        {"order_type", "orderList"},
        {"isQueryMore", buyerRated ? "false" : ""},
        {"select_shop_name", ""},
        {"isOwnOfficialShop", "false"},
        {"sellerNumID", id},
        {"from_flag", ""},
        {"timeStamp", ""},
        {"sessionID", ""},
        {"authType", "1"},
        {"auctionTitle", ""},
        {"bizOrderTimeBegin", ""},
        {"bizOrderHourBegin", "00"},
        {"bizOrderMinBegin", buyerRated ? "00" : ""},
        {"bizOrderTimeEnd", ""},
        {"bizOrderHourEnd", "00"},
        {"bizOrderMinEnd", buyerRated ? "00" : ""},
        {"buyerNick", ""},
        {"auctionStatus", "ALL"},
        {"commentStatus", buyerRated ? "OTHER_HAS_COMMENT" : "I_HAS_NOT_COMMENT"},
        {"bizOrderId", ""},
        {"logisticsService", "ALL"},
        {"tradeDissension", "ALL"},
        {"auctionType", "0"},
        {"queryBizType", ""},
        {"shopName", "All"},
        {"action", "itemlist/QueryAction"},
    }};
    std::string body;
    for (const auto& [key, value] : fields) {
        if (!body.empty()) {
            body += '&';
        }
        body += key;
        body += '=';
        body += value;
    }
    return body;
}

std::string orderDetailAddress(QueryKind kind, int row, std::string_view orderNumber) {
    const std::string order = encodePageValue(orderNumber);
    if (kind == QueryKind::buyerRated) {
        return join({scheme, build::tradeHost, detailPath, "?bizOrderId=", order});
    }
    return join({scheme, build::tradeHost, detailPath, "?spm=a1z09.1.11.", std::to_string(row),
                 ".ZJDkqM&bizOrderId=", order, "&class=detail-link&target=_blank&style=display:inline"});
}

std::string ratingPageLink(std::string_view orderNumber) {
    return join({scheme, build::rateHost, "/remark_buyer.jhtml?tradeID=", encodePageValue(orderNumber)});
}

std::optional<std::string> ratingPageOrder(std::string_view address) {
    const std::string prefix = ratingPageKey() + "?tradeID=";
    const std::string key = stripScheme(address);
    if (key.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::string order = key.substr(prefix.size());
    order = order.substr(0, order.find_first_of("&#"));
    if (order.empty())
        return std::nullopt;
    return order;
}

std::string avatarAddress(std::string_view path, std::string_view id, std::string_view nick) {
    // The needles are ASCII, so a byte search in UTF-8 text only finds whole characters. The nick is
    // encoded like every page value, so its & # + and spaces stay inside the one parameter.
    const std::string named =
        replaceAll(path, join({"userId=", id}), join({"userNick=", encodePageValue(nick)}));
    return join({scheme, replaceAll(named, "amp;", "")});
}

std::string encodePageValue(std::string_view value) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace quelbrin
