// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/pageflow.h"

#include "fetch/decode.h"
#include "flow/collectionrun.h"
#include "flow/guardturn.h"
#include "flow/identity.h"
#include "flow/lastday.h"
#include "flow/ratingbatch.h"
#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/answers.h"
#include "market/ratingpages.h"
#include "market/readers.h"
#include "orders/ordering.h"
#include "orders/orderrows.h"

namespace quelbrin {

bool collectBothLists(FlowHandlers& flow, const FlowState& state) {
    flow.onBothUnratedClicked();
    bool whole = state.lastRunWhole;
    if (state.lastRunBarrier == Barrier::none) {
        flow.onBuyerRatedClicked();
        whole = whole && state.lastRunWhole;
    }
    return whole;
}

PageFlow::PageFlow(FlowContext flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList)
    : flow_(std::move(flow)), bothUnratedList_(bothUnratedList), buyerRatedList_(buyerRatedList) {}

OrderRows& PageFlow::listOf(ListId list) {
    return list == ListId::bothUnrated ? bothUnratedList_ : buyerRatedList_;
}

void PageFlow::onPageLoaded() {
    FlowState& state = flow_.state;
    const std::string key = stripScheme(flow_.browser.currentAddress());
    // A batch's pages are its own: none of them is a form the seller rates by hand.
    if (state.ratingBatch.running)
        clearFormOnScreen();
    else if (key != ratingResultKey())
        noteFormOnScreen();
    if (key == accountPageKey()) {
        // The read waits with events running: a switch of shops meanwhile would have it taken for
        // the other shop's identity, so the identity counts as being picked up from here on.
        state.pickingUpIdentity = true;
        const Bytes body = flow_.pages.fetchPage(flow_.browser.currentAddress()).body;
        state.pickingUpIdentity = false;
        if (pickUpSellerIdentity(flow_, utf8ToLocalText(body))) {
            state.signInLapsed = false;
            if (flow_.recorder != nullptr)
                flow_.recorder->identityPickedUp();
        }
        // A run stopped it and restarts it at its end; a tick now would move the browser mid-run.
        if (!state.collectionRunning && !state.ratingBatch.running)
            flow_.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);
    } else if (state.ratingBatch.running) {
        noteBatchPage();
    } else if ((state.firstLoad == 1 || state.signInLapsed) && key == soldOrdersKey()) {
        // After signing in again the identity is read anew, as after the first sign-in.
        state.firstLoad = 0;
        flow_.pump.processEvents();
        flow_.browser.navigate(accountPageAddress());
    } else if (state.bothUnratedPending == 1 && answersQuery()) {
        state.bothUnratedPending = 0;
        readOrderListPage(flow_, bothUnratedList_);
    } else if (state.buyerRatedPending == 1 && answersQuery()) {
        state.buyerRatedPending = 0;
        readOrderListPage(flow_, buyerRatedList_);
    } else if (key == ratingResultKey()) {
        showRatingResult();
    } else if (!state.collectionRunning && !state.sellerId.empty()) {
        if (key.rfind(ratingPageKey(), 0) == 0)
            settleByRatingPage();
        watchSignIn();
    }
}

void PageFlow::noteFormOnScreen() {
    // The seller's own rating form, known by the order its page names from its load until the
    // browser leaves it: only a success page that follows it settles an order, and only that one.
    FlowState& state = flow_.state;
    clearFormOnScreen();
    const std::string address = flow_.browser.currentAddress();
    const std::string html = flow_.browser.pageHtml();
    const std::optional<std::string> order = ownFormOrder(address, html);
    if (!order || !showsRatingForm(html) ||
        classifyRatingPage(address, html, flow_.browser.pageLoadSucceeded()).kind !=
            RatingPageAnswer::Kind::form)
        return;
    state.ratingSourceOrder = *order;
    if (const int row = bothUnratedList_.findOrder(*order); row != -1) {
        state.ratingSourceList = bothUnratedMarker;
        state.ratingSourceRow = row;
    } else if (const int other = buyerRatedList_.findOrder(*order); other != -1) {
        state.ratingSourceList = buyerRatedMarker;
        state.ratingSourceRow = other;
    }
}

void PageFlow::clearFormOnScreen() {
    FlowState& state = flow_.state;
    state.ratingSourceList.clear();
    state.ratingSourceRow = -1;
    state.ratingSourceOrder.clear();
}

std::optional<std::string> PageFlow::ownFormOrder(const std::string& address, const std::string& html) {
    // The form's own order field where it has one, and never a form whose address names another.
    const std::optional<std::string> byAddress = ratingPageOrder(address);
    const std::optional<std::string> byForm = ratingFormOrder(html);
    if (byAddress && byForm && !sameOrder(*byAddress, *byForm))
        return std::nullopt;
    return byForm ? byForm : byAddress;
}

void PageFlow::settleByRatingPage() {
    FlowState& state = flow_.state;
    const std::string address = flow_.browser.currentAddress();
    const std::string html = flow_.browser.pageHtml();
    const std::optional<std::string> order = ratingPageOrder(address);
    if (!order || state.ratingBatch.unconfirmed.count(*order) == 0)
        return;
    const RatingPageAnswer answer = classifyRatingPage(address, html, flow_.browser.pageLoadSucceeded());
    // That the rating did not take, only the order's own form says: a blank or error page may come
    // while the rating went through.
    const std::optional<std::string> formOrder = ownFormOrder(address, html);
    const bool ownForm = answer.kind == RatingPageAnswer::Kind::form && showsRatingForm(html) && formOrder &&
                         sameOrder(*formOrder, *order);
    if (answer.kind != RatingPageAnswer::Kind::alreadyRated && !ownForm)
        return;
    const bool rated = answer.kind == RatingPageAnswer::Kind::alreadyRated;
    state.ratingBatch.unconfirmed.erase(*order);
    if (flow_.recorder != nullptr)
        flow_.recorder->ratingSettled(*order, rated ? RatingOutcome::rated : RatingOutcome::notTaken, {});
    for (OrderRows* list : {&bothUnratedList_, &buyerRatedList_}) {
        const int row = list->findOrder(*order);
        if (row == -1)
            continue;
        if (rated) {
            list->deleteRow(row);
            if (flow_.recorder != nullptr)
                flow_.recorder->orderRated(*list, *order);
        } else {
            list->setRatingUnconfirmed(row, false);
        }
    }
    flow_.controls.setStatusText(messagePart,
                                 "订单号" + *order +
                                     (rated ? "的评价已确认，已从列表中移除" : "的评价未生效，可以重新评价"));
    showListSummaries(flow_, bothUnratedList_, buyerRatedList_);
}

void PageFlow::settleUnlisted(OrderRows& list, const OrderRows& other) {
    // As the store settles them in the same run's transaction.
    OrderNumberSet& unconfirmed = flow_.state.ratingBatch.unconfirmed;
    const OrderNumberSet listed(flow_.state.listedByRun.begin(), flow_.state.listedByRun.end());
    for (auto it = unconfirmed.begin(); it != unconfirmed.end();) {
        if (listed.count(*it) == 0 && other.findOrder(*it) == -1)
            it = unconfirmed.erase(it);
        else
            ++it;
    }
    markUnconfirmedRows(flow_.state, list);
}

void PageFlow::noteBatchPage() {
    // Every page the batch's navigations bring, sign-in and result pages included, is the batch's.
    RatingBatchState& batch = flow_.state.ratingBatch;
    batch.pageAddress = flow_.browser.currentAddress();
    batch.pageHtml = flow_.browser.pageHtml();
    batch.pageLoaded = flow_.browser.pageLoadSucceeded();
    ++batch.pagesSeen;
}

void PageFlow::watchSignIn() {
    // The keep-alive, or the seller, met the sign-in or check page: say so before the next run fails.
    // A lapse already known, as when a run stopped at it and opened the page, keeps what said so.
    if (flow_.state.signInLapsed)
        return;
    const Barrier barrier = barrierOf(flow_.browser.currentAddress(), flow_.browser.pageHtml());
    if (barrier != Barrier::none) {
        flow_.state.signInLapsed = true;
        flow_.controls.setStatusText(messagePart, barrierAdvice(barrier));
    }
}

bool PageFlow::answersQuery() const {
    // A page the seller opened while the query was under way is not its answer, nor is a page of
    // another browser than the one the query went to.
    return flow_.state.queryBrowser == &flow_.browser &&
           mayAnswerQuery(flow_.browser.currentAddress(), flow_.browser.pageHtml());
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
        if (list != nullptr) {
            // What the form was sent with counts only when it was this order's form.
            std::optional<SentRating> sent = flow_.browser.sentRating();
            if (sent && !sameOrder(sent->order, state.ratingSourceOrder))
                sent.reset();
            // Into the record while the row still names the buyer.
            if (flow_.recorder != nullptr)
                flow_.recorder->ratedByHand(*list, state.ratingSourceOrder, sent);
            list->deleteRow(list->findOrder(state.ratingSourceOrder));
            if (flow_.recorder != nullptr)
                flow_.recorder->orderRated(*list, state.ratingSourceOrder);
            // Rated by the seller's own hand: whatever became of an earlier submission, it is rated.
            if (state.ratingBatch.unconfirmed.erase(state.ratingSourceOrder) != 0 &&
                flow_.recorder != nullptr)
                flow_.recorder->ratingSettled(state.ratingSourceOrder, RatingOutcome::rated, {});
        }
    }
    state.ratingSourceList.clear();
    state.ratingSourceRow = -1;
    state.ratingSourceOrder.clear();
}

void PageFlow::onBothUnratedClicked() {
    collect(QueryKind::bothUnrated);
}

void PageFlow::onBuyerRatedClicked() {
    collect(QueryKind::buyerRated);
}

void PageFlow::collect(QueryKind kind) {
    // A run and a rating batch both steer the browser; neither starts while the other goes.
    if (flow_.state.collectionRunning || flow_.state.ratingBatch.running)
        return;
    flow_.controls.setButtonEnabled(Button::rateOrders, false);
    OrderRows& list = kind == QueryKind::bothUnrated ? bothUnratedList_ : buyerRatedList_;
    const OrderRows& other = kind == QueryKind::bothUnrated ? buyerRatedList_ : bothUnratedList_;
    if (CollectionRun(flow_, kind, list).run())
        settleUnlisted(list, other);
    else
        markUnconfirmedRows(flow_.state, list);
    markExcludedRows(flow_.state, list);
    flow_.controls.setButtonEnabled(Button::rateOrders, true);
    showListSummaries(flow_, bothUnratedList_, buyerRatedList_);
}

void PageFlow::onRateOrders(const RatingRequest& request) {
    RatingBatch(flow_, bothUnratedList_, buyerRatedList_).run(request);
    showListSummaries(flow_, bothUnratedList_, buyerRatedList_);
}

void PageFlow::onStopRating() {
    if (flow_.state.ratingBatch.running)
        flow_.state.ratingBatch.stopRequested = true;
}

GuardTurn PageFlow::onGuardTurn(const GuardSettings& settings,
                                const std::function<void(const RatingRequest&)>& rate) {
    return GuardTurnTaker(flow_, bothUnratedList_, buyerRatedList_, rate).take(settings);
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
    // The batch has the browser; a page opened now would be taken for the batch's.
    if (flow_.state.ratingBatch.running)
        return;
    OrderRows& rows = listOf(list);
    const int row = rows.selectedRow();
    if (row == -1)
        return;
    // The form it opens is followed once it has loaded, by the order it names.
    flow_.browser.navigate(ratingPageLink(rows.cellText(row, orderNumberColumn)));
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
    const std::map<std::string, bool> lastLook = flow_.state.underLastDay;
    std::vector<std::string> entering =
        ordersEnteringLastDay(flow_.state, lastLook, bothUnratedList_, now, NewOrders::seen);
    const std::vector<std::string> buyerRated =
        ordersEnteringLastDay(flow_.state, lastLook, buyerRatedList_, now, NewOrders::seen);
    entering.insert(entering.end(), buyerRated.begin(), buyerRated.end());
    // One notice a refresh, however many orders it names; kept before it is shown, so that no
    // restart tells it again.
    if (!entering.empty()) {
        if (flow_.recorder != nullptr)
            flow_.recorder->lastDayAnnounced(entering);
        const auto [title, text] = lastDayNotice(entering);
        flow_.controls.announce(title, text);
    }
    showListSummaries(flow_, bothUnratedList_, buyerRatedList_);
    flow_.controls.setTimerPeriod(Timer::daysLeft, daysLeftPeriod);
}

} // namespace quelbrin
