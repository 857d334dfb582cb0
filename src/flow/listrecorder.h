// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the page flow tells about the lists as it changes them, so that what it learnt outlives the
// program. Called on the UI thread at the moment each change is made to the list.
#include "flow/handlers.h"

#include <string>
#include <vector>

namespace quelbrin {

class OrderRows;

// What became of a submitted rating (the store's own enum, kept apart so the flow needs no store).
enum class RatingOutcome { rated, refused, notTaken };

// A rating about to be submitted, as the record of ratings keeps it.
struct SubmittedRating {
    std::string order;
    std::string buyer;
    RatingResult result = RatingResult::good;
    std::string words;
    RatedBy by = RatedBy::batch;
};

class ListRecorder {
public:
    virtual ~ListRecorder() = default;
    // A result page was merged into list; orders are the ones it listed, as the page named them.
    virtual void pageMerged(const OrderRows& list, const std::vector<std::string>& orders) = 0;
    virtual void dealTimeRead(const OrderRows& list, const std::string& order, const std::string& text) = 0;
    virtual void orderRated(const OrderRows& list, const std::string& order) = 0;
    // Every page of the list was read and the orders it did not list were dropped.
    virtual void runComplete(const OrderRows& list, const std::vector<std::string>& listed) = 0;
    virtual void lastDayAnnounced(const std::vector<std::string>& orders) = 0;
    // A seller's identity was picked up into the flow state.
    virtual void identityPickedUp() = 0;
    // A collection run ended, however it ended.
    virtual void runEnded() {}
    // Before an order's rating form is submitted: kept as submitting, and in the record of ratings
    // as unconfirmed. False when that could not be written, and then nothing may be submitted.
    virtual bool ratingSubmitting(const SubmittedRating& rating) = 0;
    // A submitting order's result, from the marketplace's answer or a page read since; reason is
    // the marketplace's word for a refusal, when it gave one.
    virtual void ratingSettled(const std::string& order, RatingOutcome outcome,
                               const std::string& reason) = 0;
    // The marketplace confirmed a rating the seller made on the order's page, while list still
    // holds the order; sent is what the form was sent with, when the page let that be seen.
    virtual void ratedByHand(const OrderRows& list, const std::string& order,
                             const std::optional<SentRating>& sent) = 0;
};

} // namespace quelbrin
