// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/orderkeeper.h"

#include "flow/flowcontext.h"
#include "flow/lastday.h"
#include "flow/ratingbatch.h"
#include "flow/summaries.h"
#include "orders/daysleft.h"
#include "orders/ordering.h"
#include "orders/orderrows.h"
#include "store/storewriter.h"

#include <algorithm>
#include <ctime>

namespace quelbrin {

namespace {

std::string listText(const char* name, const StoredListContents& list) {
    std::string text = std::string(name) + std::to_string(list.orders.size()) + "单";
    // A list that never finished a run was fetched as far as its newest order.
    std::int64_t fetched = list.lastCompleteRun;
    // Without a completed run, the newest firstSeen stands in. With no orders either, fetched
    // stays 0 and the time part is left out of the text.
    if (fetched == 0)
        for (const StoredOrder& order : list.orders)
            fetched = std::max(fetched, order.firstSeen);
    if (fetched != 0)
        text += "（" + localTimeText(fetched, "%m-%d %H:%M") + "获取）";
    return text;
}

// RatingResult::bad, and any value outside the named cases, maps to RatingGrade::bad.
RatingGrade gradeOf(RatingResult result) {
    switch (result) {
    case RatingResult::good:
        return RatingGrade::good;
    case RatingResult::neutral:
        return RatingGrade::neutral;
    case RatingResult::bad:
        break;
    }
    return RatingGrade::bad;
}

// RatedBy::batch, and any value outside the named cases, maps to RatingWay::batch.
RatingWay wayOf(RatedBy by) {
    switch (by) {
    case RatedBy::hand:
        return RatingWay::hand;
    case RatedBy::guard:
        return RatingWay::guard;
    case RatedBy::batch:
        break;
    }
    return RatingWay::batch;
}

// Rows are deleted from the last one upward, so the indices of rows not yet deleted stay valid.
void clear(OrderRows& list) {
    for (int row = list.rowCount() - 1; row >= 0; --row)
        list.deleteRow(row);
}

void fill(OrderRows& list, const StoredListContents& stored) {
    // Newest first seen on top, as result pages put them; then in deal-time order, as after a run.
    for (auto order = stored.orders.rbegin(); order != stored.orders.rend(); ++order) {
        const int row = list.insertOrder(-1, order->number);
        list.setCellText(row, buyerAccountColumn, order->buyer);
        // An empty stored deal time leaves the cell as insertOrder made it, so the row has no
        // readable deal time.
        if (!order->dealTimeText.empty())
            list.setCellText(row, dealTimeColumn, order->dealTimeText);
    }
    // This sort runs after every row is in, which gives the deal-time order on top of the
    // insertion order.
    sortByDealTime(list, dealTimeColumn);
}

// StoreFault::none and readOnly keep the general 无法写入 wording.
std::string inMemoryText(StoreFault fault) {
    const char* why = "无法写入";
    switch (fault) {
    case StoreFault::busy:
        why = "正被另一个程序使用";
        break;
    case StoreFault::diskFull:
        why = "所在磁盘已满";
        break;
    case StoreFault::diskError:
        why = "读写出错";
        break;
    case StoreFault::cannotOpen:
        why = "无法打开";
        break;
    case StoreFault::damaged:
        why = "已损坏且无法改名";
        break;
    case StoreFault::other:
        why = "无法使用";
        break;
    case StoreFault::none:
    case StoreFault::readOnly:
        break;
    }
    return std::string("订单存档") + why + "，本次取到的订单只留在内存中";
}

} // namespace

std::string loadedListsText(const StoredSeller& stored) {
    return "已载入上次的订单：" + listText("双方未评价", stored.bothUnrated) + "，" +
           listText("对方已评价", stored.buyerRated);
}

std::string storeOpeningText(const StoreOpened& opened) {
    std::string text;
    // A damaged store that was renamed comes first in the text. Later branches append to it or,
    // for newer, drop it.
    if (!opened.setAsidePath.empty())
        text = "订单存档已损坏，已改名为" + opened.setAsidePath;
    switch (opened.opening) {
    case StoreOpening::setAside:
        return text + "，已新建存档";
    case StoreOpening::newer:
        return "订单存档来自更新的版本，本次不写入";
    case StoreOpening::inMemory:
        // The ； separator is added only when the rename notice came before.
        return text + (text.empty() ? "" : "；") + inMemoryText(opened.fault);
    case StoreOpening::opened:
    case StoreOpening::created:
        break;
    }
    // opened and created return only the rename notice, which is empty when nothing was set aside.
    return text;
}

std::string storeWriteFailedText(WriteResult result) {
    return result == WriteResult::noRoom ? "订单存档写入失败（磁盘已满或不可写），本次取到的订单只留在内存中"
                                         : "订单存档写入失败，本次取到的订单只留在内存中";
}

OrderKeeper::OrderKeeper(Parts parts) : parts_(std::move(parts)) {}

std::int64_t OrderKeeper::clock() const {
    // parts_.clock, when set, replaces the system clock for every timestamp this class writes.
    return parts_.clock ? parts_.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

StoredList OrderKeeper::whichList(const OrderRows& list) const {
    // The list is told apart by address. Any list other than buyerRatedList is filed as
    // bothUnrated.
    return &list == &parts_.buyerRatedList ? StoredList::buyerRated : StoredList::bothUnrated;
}

bool OrderKeeper::restoreLastSeller() {
    return restore([](OrderStore& store) {
        const std::string seller = store.lastSeller();
        // With no last seller stored, an empty StoredSeller comes back, so restore shows nothing
        // and returns false.
        return seller.empty() ? StoredSeller{} : store.load(seller);
    });
}

bool OrderKeeper::restoreSeller(const std::string& seller) {
    // A seller that fails isSellerId is never looked up in the store.
    return restore(
        [seller](OrderStore& store) { return isSellerId(seller) ? store.load(seller) : StoredSeller{}; });
}

bool OrderKeeper::restore(const std::function<StoredSeller(OrderStore&)>& load) {
    // ask waits for the store's answer, so stored is complete before the lists are touched.
    const StoredSeller stored = parts_.writer.ask(load);
    std::string status = storeOpeningText(parts_.writer.opened());
    // The lists change only when a seller came back. The store's opening status is still shown
    // either way.
    if (!stored.sellerId.empty()) {
        show(stored);
        status += (status.empty() ? "" : "；") + loadedListsText(stored);
    }
    if (!status.empty())
        parts_.controls.setStatusText(messagePart, status);
    return !stored.sellerId.empty();
}

void OrderKeeper::showSeller(const std::string& seller) {
    if (!isSellerId(seller)) {
        // A shop not signed in yet has no lists; never another shop's.
        show(StoredSeller{});
        return;
    }
    show(parts_.writer.ask([seller](OrderStore& store) { return store.load(seller); }));
}

OpenOrderCounts OrderKeeper::storedCounts(const std::string& seller, DateTime now) {
    const StoredSeller stored = parts_.writer.ask([seller](OrderStore& store) { return store.load(seller); });
    std::vector<std::string> dealTimes;
    // Counts come from the stored deal-time texts of both lists together, not from the rows on
    // screen.
    for (const StoredListContents* list : {&stored.bothUnrated, &stored.buyerRated})
        for (const StoredOrder& order : list->orders)
            dealTimes.push_back(order.dealTimeText);
    return countOpenDeals(dealTimes, now);
}

void OrderKeeper::forgetSeller(const std::string& seller) {
    // Posted without waiting, and only for ids the store can key by.
    if (isSellerId(seller))
        parts_.writer.post([seller](OrderStore& store) { return store.forgetSeller(seller); });
}

void OrderKeeper::show(const StoredSeller& stored) {
    // shownSeller_ is set first, so every later write from this keeper goes under the seller being
    // shown.
    shownSeller_ = stored.sellerId;
    const DateTime now = parts_.now();
    FlowState& state = parts_.state;
    // underLastDay is cleared so noteLastDayAtStart below rebuilds it for this seller alone.
    state.underLastDay.clear();
    // Announced notices are loaded before the lists are walked. Otherwise noteLastDayAtStart would
    // take every closing order as untold and announce it again.
    state.lastDayAnnounced = stored.noticesGiven;
    state.ratingBatch.unconfirmed.clear();
    // Only the order numbers of unconfirmed submissions enter the flow state; the other stored
    // details stay behind.
    for (const auto& [number, submitted] : stored.unconfirmed)
        state.ratingBatch.unconfirmed.insert(number);
    state.excluded = OrderNumberSet(stored.excluded.begin(), stored.excluded.end());
    state.guardTried = OrderNumberSet(stored.guardTried.begin(), stored.guardTried.end());
    state.dealTimeReadAt.clear();
    // Read times from both lists go into one map keyed by order number, and only for orders that
    // have one stored.
    for (const StoredListContents* contents : {&stored.bothUnrated, &stored.buyerRated})
        for (const StoredOrder& order : contents->orders)
            if (order.dealTimeReadAt)
                state.dealTimeReadAt[order.number] = *order.dealTimeReadAt;
    for (const StoredList which : {StoredList::bothUnrated, StoredList::buyerRated}) {
        OrderRows& list = which == StoredList::bothUnrated ? parts_.bothUnratedList : parts_.buyerRatedList;
        clear(list);
        fill(list, which == StoredList::bothUnrated ? stored.bothUnrated : stored.buyerRated);
        // Days left are refreshed before the rows are marked and the last-day standing is noted,
        // so both work from the current figures.
        refreshDaysLeft(list, now);
        markUnconfirmedRows(state, list);
        markExcludedRows(state, list);
        noteLastDayAtStart(state, list, now);
    }
    // The summary is counted from the refilled rows against the same now used above.
    parts_.controls.showListSummary(listSummaryText(countOpenOrders(parts_.bothUnratedList, now),
                                                    countOpenOrders(parts_.buyerRatedList, now)));
    // Days left move on, and the last-day watch runs, whether or not anyone signs in.
    parts_.controls.setTimerPeriod(Timer::daysLeft, daysLeftPeriod);
}

void OrderKeeper::writeFailed(WriteResult result) {
    // failureTold_ is never reset here, so only the first failed write in this keeper's life
    // reaches the status bar.
    if (failureTold_)
        return;
    failureTold_ = true;
    parts_.controls.setStatusText(messagePart, storeWriteFailedText(result));
}

// Changes are kept under the seller whose lists they were made to.
void OrderKeeper::pageMerged(const OrderRows& list, const std::vector<std::string>& orders) {
    std::vector<ListedOrder> listed;
    listed.reserve(orders.size());
    for (const std::string& number : orders) {
        // Orders the list cannot find are skipped. If none remain, nothing is posted at all.
        const int row = list.findOrder(number);
        // Kept under the number the list shows, so the two never disagree on case.
        if (row != -1)
            listed.push_back({list.cellText(row, orderNumberColumn), list.cellText(row, buyerAccountColumn)});
    }
    if (listed.empty())
        return;
    parts_.writer.post(
        [seller = shownSeller_, which = whichList(list), listed = std::move(listed),
         now = clock()](OrderStore& store) { return store.addListedOrders(seller, which, listed, now); });
}

void OrderKeeper::dealTimeRead(const OrderRows& list, const std::string& order, const std::string& text) {
    const DateTime parsed = parseDateTime(text);
    // Unreadable text is kept with no value, but the text and the read time are still written.
    const std::optional<double> value =
        compareDateTime(parsed, minDateTime) == 0 ? std::nullopt : std::optional<double>(parsed.value);
    const std::int64_t readAt = clock();
    // The read time in the flow state changes at once, without waiting for the posted write.
    parts_.state.dealTimeReadAt[order] = readAt;
    parts_.writer.post(
        [seller = shownSeller_, which = whichList(list), order, text, value, readAt](OrderStore& store) {
            return store.setDealTime(seller, which, order, text, value, readAt);
        });
}

void OrderKeeper::orderRated(const OrderRows& list, const std::string& order) {
    parts_.writer.post([seller = shownSeller_, which = whichList(list), order](OrderStore& store) {
        return store.removeOrder(seller, which, order);
    });
}

void OrderKeeper::runComplete(const OrderRows& list, const std::vector<std::string>& listed) {
    parts_.writer.post([seller = shownSeller_, which = whichList(list), listed, now = clock()](
                           OrderStore& store) { return store.completeRun(seller, which, listed, now); });
}

void OrderKeeper::lastDayAnnounced(const std::vector<std::string>& orders) {
    // Waited for: the notice is shown only once it is kept, so a kill right after showing it
    // cannot bring it back at the next start.
    const WriteResult result =
        parts_.writer.ask([seller = shownSeller_, orders, now = clock()](OrderStore& store) {
            return store.addNoticesGiven(seller, orders, now);
        });
    if (result != WriteResult::ok)
        writeFailed(result);
}

void OrderKeeper::runEnded() {
    // Nothing happens unless identityPickedUp deferred a switch while a collection run was going
    // on.
    if (!switchAfterRun_)
        return;
    switchAfterRun_ = false;
    takeIdentity();
}

bool OrderKeeper::ratingSubmitting(const SubmittedRating& rating) {
    // An identity the store cannot key by keeps nothing at all; this run still never submits twice.
    if (!isSellerId(shownSeller_))
        return true;
    const RatingNote note{parts_.state.sellerNick, rating.buyer, gradeOf(rating.result), rating.words,
                          wayOf(rating.by)};
    const WriteResult result =
        parts_.writer.ask([seller = shownSeller_, order = rating.order, note, now = clock()](
                              OrderStore& store) { return store.markSubmitting(seller, order, now, note); });
    // On failure the caller gets false and must not submit. The first failure is also told in the
    // status bar.
    if (result != WriteResult::ok) {
        writeFailed(result);
        return false;
    }
    recordChanged();
    return true;
}

void OrderKeeper::ratingSettled(const std::string& order, RatingOutcome outcome, const std::string& reason) {
    // Each RatingOutcome maps to the store's RatingSettled value of the same name.
    const RatingSettled how = outcome == RatingOutcome::rated     ? RatingSettled::rated
                              : outcome == RatingOutcome::refused ? RatingSettled::refused
                                                                  : RatingSettled::notTaken;
    // Posted without waiting. recordChanged below is told right after the post.
    parts_.writer.post([seller = shownSeller_, order, how, reason, now = clock()](OrderStore& store) {
        return store.settleRating(seller, order, how, now, reason);
    });
    recordChanged();
}

void OrderKeeper::ratedByHand(const OrderRows& list, const std::string& order,
                              const std::optional<SentRating>& sent) {
    // Nothing is kept under an id the store cannot key by; that is no write failure to tell.
    if (!isSellerId(shownSeller_))
        return;
    const int row = list.findOrder(order);
    // The buyer is taken from the list row, or left empty when the order is gone. The grade is
    // unknown when there is no sent rating or it carries no result.
    const RatingNote note{parts_.state.sellerNick,
                          row == -1 ? std::string() : list.cellText(row, buyerAccountColumn),
                          sent && sent->result ? gradeOf(*sent->result) : RatingGrade::unknown,
                          sent ? sent->words : std::string(), RatingWay::hand};
    parts_.writer.post([seller = shownSeller_, order, note, now = clock()](OrderStore& store) {
        return store.recordHandRating(seller, order, note, now);
    });
    recordChanged();
}

void OrderKeeper::setExcluded(const std::vector<std::string>& orders, bool excluded) {
    // The flow state and the row marks on both lists change even when nothing can be written to
    // the store.
    for (const std::string& order : orders) {
        if (excluded)
            parts_.state.excluded.insert(order);
        else
            parts_.state.excluded.erase(order);
    }
    markExcludedRows(parts_.state, parts_.bothUnratedList);
    markExcludedRows(parts_.state, parts_.buyerRatedList);
    // Under an id the store cannot key by it holds for this run alone, as the lists do.
    if (!isSellerId(shownSeller_) || orders.empty())
        return;
    parts_.writer.post([seller = shownSeller_, orders, excluded, now = clock()](OrderStore& store) {
        return store.setExcluded(seller, orders, excluded, now);
    });
}

void OrderKeeper::recordChanged() const {
    if (recordChanged_)
        recordChanged_();
}

void OrderKeeper::identityPickedUp() {
    // During a collection run the switch waits for runEnded, because the run keeps writing under
    // the seller it started for.
    if (parts_.state.collectionRunning)
        switchAfterRun_ = true;
    else
        takeIdentity();
    // identityTaken is told whether the switch happened now or was deferred.
    if (parts_.identityTaken)
        parts_.identityTaken();
}

void OrderKeeper::takeIdentity() {
    const std::string seller = parts_.state.sellerId;
    // An id that fails isSellerId cannot be stored, so nothing is posted and any shown lists are
    // cleared.
    if (!isSellerId(seller)) {
        // Nothing can be kept under an id that is not a number, and another seller's lists must
        // not take this seller's orders: the lists start empty and stay in memory.
        if (!shownSeller_.empty())
            show(StoredSeller{});
        return;
    }
    // setLastSeller is posted even when this seller is already shown, so the next start restores
    // them.
    parts_.writer.post([seller](OrderStore& store) { return store.setLastSeller(seller); });
    // The same seller keeps the current lists and flow state, with no reload from the store.
    if (seller == shownSeller_)
        return;
    // Another seller's orders never show under this one: the lists become that seller's own.
    const StoredSeller stored = parts_.writer.ask([seller](OrderStore& store) { return store.load(seller); });
    show(stored);
}

} // namespace quelbrin
