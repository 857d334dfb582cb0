// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "fetch/bytes.h"
#include "market/answers.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quelbrin {

class BrowserPort;

// Order numbers as the lists match them: ASCII case ignored.
struct OrderNumberLess {
    bool operator()(const std::string& a, const std::string& b) const {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    }
};
using OrderNumberSet = std::set<std::string, OrderNumberLess>;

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
    // Orders whose form was submitted and whose result no page has told yet (待确认), as the store
    // keeps them: none is submitted again, by any batch, until a page read settles it.
    OrderNumberSet unconfirmed;
    // How the latest batch ended: the orders it rated, and whether a stop request ended it before
    // every order had its turn.
    int rated = 0;
    bool stopped = false;
    // The sign-in or check page that stopped the latest batch.
    Barrier barrier = Barrier::none;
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
    // An identity is being picked up (its picture is on its way): no run starts meanwhile.
    bool pickingUpIdentity = false;
    // Result pages read so far; a collection run waits for this to move past the page it posted.
    int resultPagesRead = 0;
    QueryAnswer lastQueryAnswer = QueryAnswer::failed;
    bool collectionRunning = false;
    // The browser the running collection posts its queries in: only its pages answer them.
    const BrowserPort* queryBrowser = nullptr;
    // The order numbers the running collection's result pages listed.
    std::vector<std::string> listedByRun;
    // A page outside a run showed the sign-in or check page after an identity was picked up.
    bool signInLapsed = false;
    // What stopped the last run short: a sign-in or check page, met in the browser or outside it.
    Barrier lastRunBarrier = Barrier::none;
    // The last run read every page and every deal time there was.
    bool lastRunWhole = true;
    // Orders last seen with under a day left (true) or more (false), and those already announced.
    std::map<std::string, bool> underLastDay;
    std::set<std::string> lastDayAnnounced;
    RatingBatchState ratingBatch;
    // The shown seller's orders kept from the last-day guard (不自动评价).
    OrderNumberSet excluded;
    // Orders the guard has submitted once, whatever came of it: never tried again by the guard.
    OrderNumberSet guardTried;
    // When each order's deal time was read from the marketplace (seconds since the epoch, UTC);
    // absent when unknown.
    std::map<std::string, std::int64_t, OrderNumberLess> dealTimeReadAt;
};

} // namespace quelbrin
