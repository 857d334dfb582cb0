// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Addresses and forms of the simulator's marketplace pages, and reading order numbers back from them.
#include <string>
#include <vector>

namespace quelbrin::test {

inline const std::string startPage = "https://trade.market.test/trade/itemlist/list_sold_items.htm";
inline const std::string queryUrl = startPage + "?_fmt.q._0.c=I_HAS_NOT_COMMENT";
inline const std::string detailUrl =
    "https://trade.market.test/trade/detail/trade_item_detail.htm?bizOrderId=";
inline const std::string rateResultUrl = "https://rate.market.test/remarkBuyer.htm";
inline const std::string successTitle = "<TITLE>评价成功 - 淘！我喜欢</TITLE>";

inline std::string queryBody(bool buyerRated, int page, const std::string& sellerId) {
    const char* v = buyerRated ? "false" : "";
    const char* m = buyerRated ? "00" : "";
    return std::string(
               "event_submit_do_query=1&closeorder_flag=1&isArchive=false&isArchiveDefault=0&user_type=1") +
           "&pageNum=" + std::to_string(page) + "&order=desc&order_type=orderList&isQueryMore=" + v +
           "&select_shop_name=&isOwnOfficialShop=false&sellerNumID=" + sellerId +
           "&from_flag=&timeStamp=&sessionID=&authType=1&auctionTitle=&bizOrderTimeBegin=&bizOrderHourBegin="
           "00" +
           "&bizOrderMinBegin=" + m + "&bizOrderTimeEnd=&bizOrderHourEnd=00&bizOrderMinEnd=" + m +
           "&buyerNick=&auctionStatus=ALL&commentStatus=" +
           (buyerRated ? "OTHER_HAS_COMMENT" : "I_HAS_NOT_COMMENT") +
           "&bizOrderId=&logisticsService=ALL&tradeDissension=ALL&auctionType=0&queryBizType=&shopName=All" +
           "&action=itemlist/QueryAction";
}

// Order numbers between the block comments, in page order.
inline std::vector<std::string> orderNumbers(const std::string& page) {
    std::vector<std::string> out;
    auto begin = page.find("<!--begin 订单块list begin -->");
    auto end = page.find("<!--end 订单块list end -->");
    if (begin == std::string::npos || end == std::string::npos)
        return out;
    const std::string key = "data-orderid=\"";
    for (auto at = page.find(key, begin); at != std::string::npos && at < end; at = page.find(key, at + 1)) {
        auto from = at + key.size();
        out.push_back(page.substr(from, page.find('"', from) - from));
    }
    return out;
}

inline std::string between(const std::string& text, const std::string& open, const std::string& close) {
    auto a = text.find(open);
    if (a == std::string::npos)
        return {};
    a += open.size();
    return text.substr(a, text.find(close, a) - a);
}

} // namespace quelbrin::test
