// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/ordering.h"

#include "orders/daysleft.h"
#include "orders/orderrows.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

int compareDealTimeTexts(std::string_view a, std::string_view b) {
    return compareDateTime(parseDateTime(a), parseDateTime(b));
}

void sortByDealTime(OrderRows& list, int keyColumn) {
    // Each key is read once, before the sort, and travels with its row index; the list then takes
    // the order as it stands. Row values are left referring to the keys: index + 1, and 0 for an
    // empty key, which reads as minDateTime.
    struct Entry {
        double key;
        int row;
    };
    const int n = list.rowCount();
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string text = list.cellText(i, keyColumn);
        entries.push_back({comparisonKey(parseDateTime(text)), i});
        list.setRowValue(i, text.empty() ? 0 : i + 1);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<int> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(), [](const Entry& e) { return e.row; });
    list.reorderRows(order);
}

void writeDaysLeft(OrderRows& list, int row, DateTime now) {
    const DateTime deal = parseDateTime(list.cellText(row, dealTimeColumn));
    if (compareDateTime(deal, minDateTime) == 0) {
        list.setDaysLeft(row, {}, std::nullopt);
        return;
    }
    const double days = daysLeftFigure(deal, now);
    list.setDaysLeft(row, formatDaysLeftFigure(days), days);
}

void refreshDaysLeft(OrderRows& list, DateTime now) {
    for (int row = 0; row < list.rowCount(); ++row) {
        writeDaysLeft(list, row, now);
    }
}

OpenOrderCounts countOpenOrders(const OrderRows& list, DateTime now) {
    std::vector<std::string> dealTimes;
    dealTimes.reserve(static_cast<std::size_t>(list.rowCount()));
    for (int row = 0; row < list.rowCount(); ++row)
        dealTimes.push_back(list.cellText(row, dealTimeColumn));
    return countOpenDeals(dealTimes, now);
}

OpenOrderCounts countOpenDeals(const std::vector<std::string>& dealTimeTexts, DateTime now) {
    OpenOrderCounts counts;
    for (const std::string& text : dealTimeTexts) {
        const DateTime deal = parseDateTime(text);
        if (compareDateTime(deal, minDateTime) == 0) {
            ++counts.open;
            continue;
        }
        const Urgency urgency = urgencyOf(daysLeftFigure(deal, now));
        counts.open += urgency == Urgency::past ? 0 : 1;
        counts.closingSoon += urgency == Urgency::urgent ? 1 : 0;
    }
    return counts;
}

} // namespace quelbrin
