// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appstate.h"

#include "shell/keyforwardfilter.h"

namespace quelbrin {

AppState::AppState() = default;
AppState::~AppState() = default;

void releaseAppState(AppState& state) {
    state.popupAddress.clear();
    state.ratingSourceList.clear();
    // Clearing the QPointer only forgets the page; it does not delete it.
    state.browserObject.clear();
    // reset() drops this record's share of the document; any other holder of the same shared
    // pointer keeps it alive.
    state.creationDocument.reset();
    state.inPlaceActiveObject.clear();
    state.currentDocument.reset();
    state.sellerNick.clear();
    state.sellerId.clear();
    state.avatarImage.clear();
    state.lockRecord.reset();
}

} // namespace quelbrin
