// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One collection run: the sold-orders query posted page by page into the main browser, each result
// page read into the run's list by the page-load dispatcher, then the deal time of every order that
// has none yet read from its detail page, then the list sorted by deal time. A run reports only what
// it really got.
#include "flow/flowcontext.h"
#include "market/addresses.h"
#include "market/answers.h"

#include <string>
#include <utility>
#include <vector>

namespace quelbrin {

class OrderRows;

// Reads the page now shown in the browser as the answer to the pending query: a result page is
// merged into list (and may mark the last page); every answer is recorded for the waiting run.
void readOrderListPage(FlowContext& flow, OrderRows& list);

// The text shown when a posted result page never arrived.
std::string pageFailedText(int page);

// How a run ended, for the one status text that sums it up.
struct RunReport {
    enum class Pages { complete, failed, signIn, verification };
    Pages pages = Pages::complete;
    int stoppedAtPage = 0;                 // the page that could not be read, when pages is not complete
    int listed = 0;                        // orders in the list at the end
    int unread = 0;                        // orders whose deal time could not be read
    int noDealTime = 0;                    // detail pages read fine that show no deal time
    Barrier detailBarrier = Barrier::none; // reading details stopped at a sign-in or check page
};
std::string runStatusText(const RunReport& report);

class CollectionRun {
public:
    // How long a posted page may take before the run gives up on it, and the step it waits in.
    static constexpr int pageWaitLimit = 30000;
    static constexpr int pageWaitStep = 100;
    static constexpr int afterPostDelay = 1000;
    static constexpr int pauseAfterOrder = 1000;
    // A page that did not come as a result page is posted again at most this often.
    static constexpr int pageRetries = 2;

    CollectionRun(FlowContext& flow, QueryKind kind, OrderRows& list);

    // Returns when the run is over: true when every page of the list was read. Refused (returns
    // false at once) while another run is going.
    bool run();

private:
    struct Pending {
        std::string order;
        int rowNumber = 0; // 1-based position when the detail loop began
    };

    void collectPages(RunReport& report);
    bool postQueryPage(int page);
    // The answer to the page just posted; failed when none came within the limit.
    QueryAnswer awaitResultPage(int readBefore);
    void readDealTimes(RunReport& report);
    // Reads each item's detail page; the failed ones go to failed. False when a sign-in or check
    // page stopped the reading, with every item not read marked.
    bool readEach(const std::vector<Pending>& items, std::vector<Pending>& failed, RunReport& report);
    // Reads one order's detail page into its row.
    DetailAnswer readDealTime(const Pending& item, RunReport& report);
    void markUnread(const std::vector<Pending>& items, std::size_t from, RunReport& report);
    void dropUnlisted();
    void finish(RunReport& report);

    FlowContext& flow_;
    QueryKind kind_;
    OrderRows& list_;
    std::string seller_;
};

} // namespace quelbrin
