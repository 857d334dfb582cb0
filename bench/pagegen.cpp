// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagegen.h"

#include <random>

namespace quelbrin::bench {
namespace {

// One row of the kind of markup that fills the marketplace's pages.
std::string fillerRow(std::mt19937& random, int n) {
    static const char* const items[] = {"纯棉短袖T恤 夏季新款", "不锈钢保温杯 500ml", "无线蓝牙耳机 降噪",
                                        "儿童益智积木 拼装玩具", "手工皂 天然植物精油"};
    const std::string id = std::to_string(100000 + random() % 900000);
    std::string row = "<tr class=\"item-row\" data-spm=\"a1z09.1.";
    row += std::to_string(n);
    row += "\">\r\n  <td class=\"item\"><a href=\"//item.market.test/item.htm?id=" + id +
           "\" target=\"_blank\">";
    row += items[random() % 5];
    row += "</a><span class=\"sku\">颜色分类：黑色；尺码：XL</span></td>\r\n";
    row += "  <td class=\"price\"><em>&yen;</em>" + std::to_string(random() % 1000) + ".00</td>\r\n";
    row += "  <td class=\"status\"><span>交易成功</span><a href=\"javascript:void(0);\" onclick=\"return "
           "window.tb && tb.track('row', " +
           id + ");\">详情</a></td>\r\n</tr>\r\n";
    return row;
}

void fill(std::string& page, std::size_t until, std::mt19937& random, int& n) {
    while (page.size() < until) {
        page += fillerRow(random, n++);
    }
}

} // namespace

std::string makeMarketPage(std::size_t targetSize, int orders, PageFeatures features) {
    std::mt19937 random(20150920);
    int n = 0;
    std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\">\r\n";
    page +=
        features.title ? "<TITLE>已卖出的宝贝 - 淘！我喜欢</TITLE>\r\n" : "<title>已卖出的宝贝</title>\r\n";
    page +=
        "<script>window.g_config = {appId: 1, assetsHost: \"//g.market.test\", toolbar: false};</script>\r\n";
    page += "</head><body>\r\n";
    fill(page, targetSize / 4, random, n);
    if (features.identity) {
        page += "<!-- end vmcommon/mytaobao -->\r\n\n<div class=\"user\"><img src=\"//img.market.test/avatar?"
                "userId=123456789&amp;width=80&amp;height=80\" /></div>\r\n<input type=\"hidden\" "
                "name=\"nick\" value=\"卖家小王\">\r\n<input type=\"hidden\" name=\"id\" "
                "value=\"123456789\">\r\n";
    }
    fill(page, targetSize / 2, random, n);
    if (features.orderBlock) {
        page += "<!--begin 订单块list begin -->\r\n";
        for (int k = 0; k < orders; ++k) {
            const std::string order = std::to_string(1234567890000LL + k);
            page.append("<tbody data-orderid=\"")
                .append(order)
                .append("\" class=\"order\">\r\n<tr><td>订单号：");
            page.append(order).append("</td>");
            page += fillerRow(random, n++);
            page += fillerRow(random, n++);
            page += "<td class=\"buyer\"><a data-nick=\"买家" + std::to_string(k) + "\" href=\"#\">买家" +
                    std::to_string(k) + "</a></td></tr>\r\n</tbody>\r\n";
        }
        page += "<!--end 订单块list end -->\r\n";
    }
    fill(page, targetSize - 200, random, n);
    if (features.dealTime) {
        page += "<dl><dt>成交时间：</dt><dd><span class=\"confirm-time\">2015-09-20 "
                "12:34:56</span></dd></dl>\r\n";
    }
    page += "</body></html>\r\n";
    return page;
}

} // namespace quelbrin::bench
