// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's page flow: what each page load in the main browser means, the keep-alive, the
// collection runs, and the gestures on the two order lists.
#include "flow/flowcontext.h"
#include "flow/handlers.h"
#include "market/addresses.h"

#include <optional>
#include <string>
#include <string_view>

namespace quelbrin {

class OrderRows;

// The names of the two lists in the rating target.
inline constexpr std::string_view bothUnratedMarker = "超级列表1";
inline constexpr std::string_view buyerRatedMarker = "超级列表2";

// Both lists collected, one after the other, as the buttons collect them; the buyer-rated one only
// when the first met no sign-in or check page. True when both read every page and deal time.
bool collectBothLists(FlowHandlers& flow, const FlowState& state);

class PageFlow : public FlowHandlers {
public:
    // The owner sets state.firstLoad to 1 once the main window exists, before its first page loads.
    PageFlow(FlowContext flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList);

    void onPageLoaded() override;
    void onBothUnratedClicked() override;
    void onBuyerRatedClicked() override;
    void onRatingManagerClicked() override;
    void onKeepAliveTick() override;
    void onDaysLeftTick() override;
    void onListDoubleClicked(ListId list) override;
    void onListRightButtonPressed(ListId list) override;
    void onListHeaderClicked(ListId list, int column) override;
    void onRateOrders(const RatingRequest& request) override;
    void onStopRating() override;
    GuardTurn onGuardTurn(const GuardSettings& settings,
                          const std::function<void(const RatingRequest&)>& rate) override;

    void openRatingForSelection(ListId list);
    void copySelectedOrderNumber(ListId list);
    void onDealColumnHeaderClick(ListId list, int column);
    void refreshDaysLeft();

private:
    OrderRows& listOf(ListId list);
    void showRatingResult();
    bool answersQuery() const;
    void collect(QueryKind kind);
    void watchSignIn();
    void noteBatchPage();
    // A rating page of an unconfirmed order, opened outside a batch, settles it when it can.
    void settleByRatingPage();
    void noteFormOnScreen();
    void clearFormOnScreen();
    static std::optional<std::string> ownFormOrder(const std::string& address, const std::string& html);
    // After a complete run of list: an unconfirmed order neither list holds any more was rated.
    void settleUnlisted(OrderRows& list, const OrderRows& other);

    FlowContext flow_;
    OrderRows& bothUnratedList_;
    OrderRows& buyerRatedList_;
};

} // namespace quelbrin
