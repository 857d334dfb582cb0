// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log of what the program did (运行记录), kept in the store: each act's line written on the
// store's own thread, read after every change queued before, so a line just written is there.
#include "shell/runlogwindow.h"
#include "store/storewriter.h"

#include <functional>
#include <string>

namespace quelbrin {

class RunJournal : public RunLogSource {
public:
    // The log is pruned to its bounds now, as it is at each line.
    explicit RunJournal(StoreWriter& writer);

    void add(RunKind kind, const std::string& seller, const std::string& shop, const std::string& outcome);
    // A write of the store failed: told once, as the status bar tells it; a log that cannot be
    // written either must not answer its own failure with another line.
    void storeFailed(WriteResult result);
    std::vector<RunLine> runLines() override;

    // After each line, on the window's thread.
    std::function<void()> added;

private:
    StoreWriter& writer_;
    bool failureLogged_ = false;
};

} // namespace quelbrin
