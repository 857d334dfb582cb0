// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runjournal.h"

#include "flow/orderkeeper.h"

#include <ctime>

namespace quelbrin {

// Queues a prune of the run log, stamped with the current time, before the opening line, so the
// prune is queued ahead of every line this journal adds.
RunJournal::RunJournal(StoreWriter& writer) : writer_(writer) {
    writer_.post(
        [now = std::int64_t{std::time(nullptr)}](OrderStore& store) { return store.pruneRunLog(now); });
    if (const std::string opening = storeOpeningText(writer_.opened()); !opening.empty())
        add(RunKind::store, {}, {}, opening);
}

void RunJournal::add(RunKind kind, const std::string& seller, const std::string& shop,
                     const std::string& outcome) {
    // The time is taken when add is called, not when the writer's thread gets to the line; the
    // line is captured by value because the writer runs it later.
    writer_.post([line = RunLine{std::time(nullptr), seller, shop, kind, outcome}](OrderStore& store) {
        return store.addRunLine(line);
    });
    if (added)
        added();
}

void RunJournal::storeFailed(WriteResult result) {
    // The flag is never cleared, so only the first failed write in the journal's life leaves a
    // line.
    if (failureLogged_)
        return;
    failureLogged_ = true;
    add(RunKind::store, {}, {}, storeWriteFailedText(result));
}

std::vector<RunLine> RunJournal::runLines() {
    return writer_.ask([](OrderStore& store) { return store.runLog(); });
}

} // namespace quelbrin
