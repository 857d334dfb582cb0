// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the two lists in the store as the flow changes them, and puts them back at the next start:
// the last seller's lists at once, another seller's when that identity is picked up.
#include "datetime/datetime.h"
#include "flow/flowstate.h"
#include "flow/listrecorder.h"
#include "flow/ports.h"
#include "market/markettime.h"
#include "orders/ordering.h"
#include "store/orderstore.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quelbrin {

class StoreWriter;

// The status text after stored lists were put back, with each list's time of fetching in the
// seller's local time zone, e.g. 已载入上次的订单：双方未评价30单（12-13 09:41获取），对方已评价0单（12-13
// 09:42获取）.
std::string loadedListsText(const StoredSeller& stored);

// What the status bar says about how the store was opened; empty when there is nothing to say.
std::string storeOpeningText(const StoreOpened& opened);
// Said once, the first time a write does not go through.
std::string storeWriteFailedText(WriteResult result);

class OrderKeeper : public ListRecorder {
public:
    struct Parts {
        FlowState& state;
        ControlsPort& controls;
        OrderRows& bothUnratedList;
        OrderRows& buyerRatedList;
        StoreWriter& writer;
        std::function<DateTime()> now = marketNow;
        std::function<std::int64_t()> clock = {}; // seconds since the epoch; the system clock when empty
        // Told after each identity picked up, with the flow state holding it.
        std::function<void()> identityTaken = {};
    };
    explicit OrderKeeper(Parts parts);

    // At start, before any sign-in: the last seller's lists, and the status that says so (with
    // anything to say about the store itself). False when no seller was stored.
    bool restoreLastSeller();
    // The same for the given seller; for an empty one only the store's own status.
    bool restoreSeller(const std::string& seller);
    // Another shop chosen: its stored lists at once, kept under its seller from now on. A seller
    // that is not known yet (a shop not signed in) has empty lists.
    void showSeller(const std::string& seller);
    // A shop not on screen: its stored orders still open, and those closing within a day.
    OpenOrderCounts storedCounts(const std::string& seller, DateTime now);
    // A shop removed from the program: everything kept under its seller goes from the store.
    void forgetSeller(const std::string& seller);
    // The writer failed a write: said in the status bar the first time only.
    void writeFailed(WriteResult result);

    void pageMerged(const OrderRows& list, const std::vector<std::string>& orders) override;
    void dealTimeRead(const OrderRows& list, const std::string& order, const std::string& text) override;
    void orderRated(const OrderRows& list, const std::string& order) override;
    void runComplete(const OrderRows& list, const std::vector<std::string>& listed) override;
    void lastDayAnnounced(const std::vector<std::string>& orders) override;
    void identityPickedUp() override;
    // An identity picked up during a run takes the lists once the run is over.
    void runEnded() override;
    // Written and waited for, so a kill right after the form is submitted still finds it.
    bool ratingSubmitting(const SubmittedRating& rating) override;
    void ratingSettled(const std::string& order, RatingOutcome outcome, const std::string& reason) override;
    void ratedByHand(const OrderRows& list, const std::string& order,
                     const std::optional<SentRating>& sent) override;

    // 不自动评价 (excluded) or its undo for the orders named, in the flow state, on the rows and in
    // the store, under the shown seller.
    void setExcluded(const std::vector<std::string>& orders, bool excluded);
    // Told after each change to the record of ratings; a read through the writer sees it.
    void setRecordChanged(std::function<void()> changed) { recordChanged_ = std::move(changed); }

    // The seller whose lists are shown, and under whom changes to them are kept; empty before any
    // was.
    const std::string& shownSeller() const { return shownSeller_; }

private:
    bool restore(const std::function<StoredSeller(OrderStore&)>& load);
    StoredList whichList(const OrderRows& list) const;
    std::int64_t clock() const;
    // Replaces both lists with stored's and brings days left, colours, counts and the last-day
    // watch up to now.
    void show(const StoredSeller& stored);
    // The lists and the store's key become those of the identity in the flow state.
    void takeIdentity();
    void recordChanged() const;

    Parts parts_;
    std::string shownSeller_;
    bool failureTold_ = false;
    // The run going on writes under the seller it started for; the switch waits for its end.
    bool switchAfterRun_ = false;
    std::function<void()> recordChanged_;
};

} // namespace quelbrin
