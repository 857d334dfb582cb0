// SPDX-License-Identifier: GPL-3.0-or-later
// readOrderPairs reads a sold-orders result page; the merge puts its pairs into a list.
#include "market/orderlistpage.h"
#include "market/readers.h"
#include "orders/ordertable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quelbrin;
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::optional<std::vector<OrderPair>> pairs = readOrderPairs(html);
    // The list starts with one row, order "1", so after the merge it may hold at most the pairs
    // read plus that one row.
    OrderRowTable list;
    list.insertOrder(0, "1");
    int events = 0;
    // Each callback call bumps events; the check below expects exactly two calls for every pair
    // readOrderPairs found.
    const bool last = mergeOrderListPage(html, list, [&events] { ++events; });
    const std::size_t count = pairs ? pairs->size() : 0;
    // A page is the last when it holds fewer than ordersPerPage pairs; with 3 pairs read, events
    // must be 6 and the list at most 4 rows.
    if (last != (count < static_cast<std::size_t>(ordersPerPage)) || events != 2 * static_cast<int>(count) ||
        list.rowCount() > static_cast<int>(count) + 1) {
        std::abort();
    }
    return 0;
}
