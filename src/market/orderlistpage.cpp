// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/orderlistpage.h"

#include "market/readers.h"
#include "orders/orderrows.h"

namespace quelbrin {

bool mergeOrderListPage(std::string_view html, OrderRows& list, const std::function<void()>& processEvents,
                        std::vector<std::string>* listed) {
    const std::optional<std::vector<OrderPair>> pairs = readOrderPairs(html);
    if (!pairs) {
        return true; // a sign-in or error page: nothing more to collect
    }
    for (const OrderPair& pair : *pairs) {
        if (listed)
            listed->push_back(pair.orderNumber);
        processEvents();
        // The list may have changed while events ran, so each lookup sees it as it is now.
        const int row = list.findOrder(pair.orderNumber);
        processEvents();
        if (row == -1) {
            const int inserted = list.insertOrder(0, pair.orderNumber);
            list.setCellText(inserted, buyerAccountColumn, pair.buyerNick);
        }
    }
    return pairs->size() < static_cast<std::size_t>(ordersPerPage);
}

} // namespace quelbrin
