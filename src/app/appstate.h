// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one global record of the process: the page flow's fields plus the shell's own.
#include "browser/pagedocument.h"
#include "flow/flowstate.h"

#include <QPointer>
#include <memory>
#include <mutex>
#include <string>

class QWebEnginePage;

namespace quelbrin {

class Browser;
class KeyForwardFilter;

struct AppState : FlowState {
    // The address the latest new-window request of the main browser asked for.
    std::string popupAddress;
    // The installed key filter; it stays installed as long as the record lives.
    std::unique_ptr<KeyForwardFilter> messageHook;
    // Object slots: storing into one drops what it held.
    QPointer<QWebEnginePage> browserObject;
    std::shared_ptr<const PageDocument> creationDocument;
    QPointer<Browser> inPlaceActiveObject;
    std::shared_ptr<const PageDocument> currentDocument;
    // The lock record of the thread helper, allocated at start-up and freed at exit.
    std::unique_ptr<std::recursive_mutex> lockRecord;

    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
};

// Frees everything the record holds, in the order texts, object slots, identity, lock record.
// The key filter stays installed.
void releaseAppState(AppState& state);

} // namespace quelbrin
