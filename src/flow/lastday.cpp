// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/lastday.h"

#include "orders/daysleft.h"
#include "orders/orderrows.h"

namespace quelbrin {
namespace {

// Visits each row with a readable deal time: its order and the days left.
template <typename Visit> void eachDatedRow(const OrderRows& list, DateTime now, Visit visit) {
    // Rows are read by index against the current rowCount(), so this walk expects the list not to
    // change while visit runs.
    for (int row = 0; row < list.rowCount(); ++row) {
        const DateTime deal = parseDateTime(list.cellText(row, dealTimeColumn));
        // A deal time equal to minDateTime is treated as unread: the row is skipped, so it never
        // gets a standing and is never announced.
        if (compareDateTime(deal, minDateTime) == 0)
            continue;
        visit(list.cellText(row, orderNumberColumn), daysLeftFigure(deal, now));
    }
}

} // namespace

void noteLastDayBaseline(FlowState& state, const OrderRows& list, DateTime now) {
    eachDatedRow(list, now, [&state](const std::string& order, double daysLeft) {
        // try_emplace leaves an existing standing alone, so only orders with no entry yet are
        // recorded. For example, an order at 0.4 days left gets true, and a later look will not
        // see it as entering.
        state.underLastDay.try_emplace(order, daysLeft < lastDay);
    });
}

void noteLastDayAtStart(FlowState& state, const OrderRows& list, DateTime now) {
    eachDatedRow(list, now, [&state](const std::string& order, double daysLeft) {
        // An order counts as untold when its window is still open, it is under a day left, and
        // lastDayAnnounced lacks it. For example, 0.5 days left and never announced gives untold.
        const bool untold = daysLeft > 0 && daysLeft < lastDay && state.lastDayAnnounced.count(order) == 0;
        // Untold orders are stored as false so the next look announces them. At -0.2 days (closed)
        // the stored value is true, so the order is never announced. At 3 days it is false, since
        // the order is not yet under.
        state.underLastDay[order] = daysLeft < lastDay && !untold;
    });
}

std::vector<std::string> ordersEnteringLastDay(FlowState& state, const std::map<std::string, bool>& lastLook,
                                               const OrderRows& list, DateTime now, NewOrders arrived) {
    std::vector<std::string> entering;
    eachDatedRow(list, now, [&](const std::string& order, double daysLeft) {
        const bool under = daysLeft < lastDay;
        const auto earlier = lastLook.find(order);
        // An order first seen with its window already closed can no longer be rated; one the
        // seller saw arrive is marked in the list.
        const bool enters =
            earlier != lastLook.end() ? !earlier->second : arrived == NewOrders::unseen && daysLeft >= 0;
        // The standing is overwritten only after enters was worked out from lastLook, so the old
        // value still decides this call.
        state.underLastDay[order] = under;
        // insert(...).second is false for an order announced before, so an order whose standing
        // flipped back and forth is still told only once.
        if (under && enters && state.lastDayAnnounced.insert(order).second)
            entering.push_back(order);
    });
    return entering;
}

std::pair<std::string, std::string> lastDayNotice(const std::vector<std::string>& orders) {
    const std::string title = "订单评价期限不足1天";
    if (orders.size() == 1)
        return {title, "订单" + orders.front() + "还剩不到1天，请尽快评价"};
    // orders must not be empty, because front() is read in both branches.
    return {title, std::to_string(orders.size()) + "单还剩不到1天，首单" + orders.front() + "，请尽快评价"};
}

} // namespace quelbrin
