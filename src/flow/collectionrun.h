#pragma once
// One collection run: the sold-orders query posted page by page into the main browser, each result
// page read into the run's list by the page-load dispatcher, then every row's deal time read from
// its detail page, then the list sorted by deal time.
#include "flow/flowcontext.h"
#include "market/addresses.h"

#include <string>

namespace quelbrin {

class OrderRows;

// Merges the result page now shown in the browser into list and counts it as read; marks the
// collection's last page.
void readOrderListPage(FlowContext& flow, OrderRows& list);

// The text shown when a posted result page never arrived.
std::string pageFailedText(int page);

class CollectionRun {
public:
    // How long a posted page may take before the run gives up on it, and the step it waits in.
    static constexpr int pageWaitLimit = 30000;
    static constexpr int pageWaitStep = 100;
    static constexpr int afterPostDelay = 1000;
    static constexpr int pauseAfterOrder = 1000;

    CollectionRun(FlowContext& flow, QueryKind kind, OrderRows& list);

    // Returns when the run is over. Refused (returns at once) while another run is going.
    void run();

private:
    // The page number that never arrived, or 0 once the last page was read.
    int collectPages();
    bool postQueryPage(int page);
    bool awaitResultPage(int readBefore);
    void readDealTimes();
    void finish(int failedPage);

    FlowContext& flow_;
    QueryKind kind_;
    OrderRows& list_;
};

} // namespace quelbrin
