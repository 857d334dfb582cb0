// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "fetch/bytes.h"
#include "market/answers.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quelbrin {

// A rating batch and the pages the main browser loaded while it ran.
struct RatingBatchState {
    bool running = false;
    bool stopRequested = false;
    // Pages loaded so far; the batch waits for this to move past the page it asked for.
    int pagesSeen = 0;
    // The latest of them, as it stood when its load completed.
    std::string pageAddress;
    std::string pageHtml;
    bool pageLoaded = false;
    // Every order whose form was ever submitted: none is submitted a second time.
    std::set<std::string> submitted;
    // How the latest batch ended: the orders it rated, and whether a stop request ended it before
    // every order had its turn.
    int rated = 0;
    bool stopped = false;
};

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
    // The order numbers the running collection's result pages listed.
    std::vector<std::string> listedByRun;
    // A page outside a run showed the sign-in or check page after an identity was picked up.
    bool signInLapsed = false;
    // What stopped the last run short: a sign-in or check page, met in the browser or outside it.
    Barrier lastRunBarrier = Barrier::none;
    // Orders last seen with under a day left (true) or more (false), and those already announced.
    std::map<std::string, bool> underLastDay;
    std::set<std::string> lastDayAnnounced;
    RatingBatchState ratingBatch;
};

} // namespace quelbrin
