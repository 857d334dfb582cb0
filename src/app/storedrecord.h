// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of ratings for 评价记录, as the store holds it.
#include "shell/ratingrecordwindow.h"
#include "store/storewriter.h"

namespace quelbrin {

class StoredRecord : public RatingRecordSource {
public:
    explicit StoredRecord(StoreWriter& writer) : writer_(writer) {}
    // Read after every change queued before, so a rating just recorded is there.
    std::vector<RecordedRating> ratings() override {
        return writer_.ask([](OrderStore& store) { return store.ratingRecord(); });
    }

private:
    StoreWriter& writer_;
};

} // namespace quelbrin
