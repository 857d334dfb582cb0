#pragma once
#include "fetch/bytes.h"
#include "market/answers.h"

#include <string>

namespace quelbrin {

// The page-flow half of the application's global record; touched on the UI thread alone.
struct FlowState {
    int firstLoad = 0;
    int bothUnratedPending = 0;
    int buyerRatedPending = 0;
    int lastPageReached = 0;
    std::string ratingSourceList;
    int ratingSourceRow = 0;
    // The order being rated, so a re-sorted list cannot lose another order on success.
    std::string ratingSourceOrder;
    std::string sellerNick;
    std::string sellerId;
    Bytes avatarImage;
    // Result pages read so far; a collection run waits for this to move past the page it posted.
    int resultPagesRead = 0;
    QueryAnswer lastQueryAnswer = QueryAnswer::failed;
    bool collectionRunning = false;
};

} // namespace quelbrin
