#include "flow/pageflow.h"

#include "fetch/decode.h"
#include "flow/collectionrun.h"
#include "flow/identity.h"
#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/readers.h"
#include "orders/ordering.h"
#include "orders/orderrows.h"

namespace quelbrin {

PageFlow::PageFlow(FlowContext flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList)
    : flow_(std::move(flow)), bothUnratedList_(bothUnratedList), buyerRatedList_(buyerRatedList) {}

OrderRows& PageFlow::listOf(ListId list) {
    return list == ListId::bothUnrated ? bothUnratedList_ : buyerRatedList_;
}

void PageFlow::onPageLoaded() {
    FlowState& state = flow_.state;
    const std::string key = stripScheme(flow_.browser.currentAddress());
    if (key == accountPageKey()) {
        const Bytes body = flow_.pages.fetchPage(flow_.browser.currentAddress());
        pickUpSellerIdentity(flow_, utf8ToLocalText(body));
        flow_.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);
    } else if (state.firstLoad == 1 && key == soldOrdersKey()) {
        state.firstLoad = 0;
        flow_.pump.processEvents();
        flow_.browser.navigate(accountPageAddress());
    } else if (state.bothUnratedPending == 1) {
        // Whatever page came, it is the answer to the posted query.
        state.bothUnratedPending = 0;
        readOrderListPage(flow_, bothUnratedList_);
    } else if (state.buyerRatedPending == 1) {
        state.buyerRatedPending = 0;
        readOrderListPage(flow_, buyerRatedList_);
    } else if (key == ratingResultKey()) {
        showRatingResult();
    }
}

void PageFlow::showRatingResult() {
    FlowState& state = flow_.state;
    const std::optional<std::string> title = readPageTitle(flow_.browser.pageHtml());
    if (!title)
        return;
    flow_.controls.setStatusText(messagePart, *title);
    if (*title == ratingSuccessTitle) {
        OrderRows* list = state.ratingSourceList == bothUnratedMarker  ? &bothUnratedList_
                          : state.ratingSourceList == buyerRatedMarker ? &buyerRatedList_
                                                                       : nullptr;
        // The row is found again by its order: the list may have been sorted since the double-click.
        if (list != nullptr)
            list->deleteRow(list->findOrder(state.ratingSourceOrder));
    }
    state.ratingSourceList.clear();
    state.ratingSourceRow = -1;
    state.ratingSourceOrder.clear();
}

void PageFlow::onBothUnratedClicked() {
    CollectionRun(flow_, QueryKind::bothUnrated, bothUnratedList_).run();
}

void PageFlow::onBuyerRatedClicked() {
    CollectionRun(flow_, QueryKind::buyerRated, buyerRatedList_).run();
}

void PageFlow::onRatingManagerClicked() {
    flow_.browser.navigate(ratingManagerAddress());
}

void PageFlow::onKeepAliveTick() {
    flow_.browser.navigate(keepAliveAddress());
    flow_.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);
}

void PageFlow::onDaysLeftTick() {
    refreshDaysLeft();
}

void PageFlow::onListDoubleClicked(ListId list) {
    openRatingForSelection(list);
}

void PageFlow::onListRightButtonPressed(ListId list) {
    copySelectedOrderNumber(list);
}

void PageFlow::onListHeaderClicked(ListId list, int column) {
    onDealColumnHeaderClick(list, column);
}

void PageFlow::openRatingForSelection(ListId list) {
    OrderRows& rows = listOf(list);
    const int row = rows.selectedRow();
    if (row == -1)
        return;
    const std::string order = rows.cellText(row, orderNumberColumn);
    FlowState& state = flow_.state;
    state.ratingSourceList = list == ListId::bothUnrated ? bothUnratedMarker : buyerRatedMarker;
    state.ratingSourceRow = row;
    state.ratingSourceOrder = order;
    flow_.browser.navigate(ratingPageLink(order));
}

void PageFlow::copySelectedOrderNumber(ListId list) {
    OrderRows& rows = listOf(list);
    const int row = rows.selectedRow();
    if (row == -1)
        return;
    const std::string order = rows.cellText(row, orderNumberColumn);
    const bool copied = flow_.controls.copyToClipboard(order);
    const std::string title = copied ? "复制成功" : "复制失败";
    const std::string text = order + " " + title;
    flow_.controls.setStatusText(messagePart, text);
    flow_.controls.showMessage(title, text);
}

void PageFlow::onDealColumnHeaderClick(ListId list, int column) {
    if (column == daysLeftColumn)
        sortByDealTime(listOf(list), dealTimeColumn);
}

void PageFlow::refreshDaysLeft() {
    flow_.controls.setTimerPeriod(Timer::daysLeft, 0);
    const DateTime now = flow_.now();
    quelbrin::refreshDaysLeft(bothUnratedList_, now);
    quelbrin::refreshDaysLeft(buyerRatedList_, now);
    showListSummaries(flow_, bothUnratedList_, buyerRatedList_);
    flow_.controls.setTimerPeriod(Timer::daysLeft, daysLeftPeriod);
}

} // namespace quelbrin
