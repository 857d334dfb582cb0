#include "orders/ordering.h"

#include "orders/daysleft.h"
#include "orders/orderrows.h"

#include <string>
#include <vector>

namespace quelbrin {

int compareDealTimeTexts(std::string_view a, std::string_view b) {
    return compareDateTime(parseDateTime(a), parseDateTime(b));
}

void sortByDealTime(OrderRows& list, int keyColumn) {
    const int n = list.rowCount();
    // Row values refer to a private copy of the keys: index + 1, and 0 for an empty key.
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        keys.push_back(list.cellText(i, keyColumn));
        list.setRowValue(i, keys.back().empty() ? 0 : i + 1);
    }
    const auto keyOf = [&keys](std::int32_t value) -> std::string_view {
        if (value <= 0 || static_cast<std::size_t>(value) > keys.size()) {
            return {};
        }
        return keys[static_cast<std::size_t>(value) - 1];
    };
    list.sortRows(
        [&keyOf](std::int32_t a, std::int32_t b) { return compareDealTimeTexts(keyOf(a), keyOf(b)); });
}

void refreshDaysLeft(OrderRows& list, DateTime now) {
    for (int row = 0; row < list.rowCount(); ++row) {
        list.setCellText(row, daysLeftColumn,
                         formatDaysLeft(parseDateTime(list.cellText(row, dealTimeColumn)), now));
    }
}

} // namespace quelbrin
