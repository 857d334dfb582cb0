// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/identity.h"

#include "market/addresses.h"
#include "market/readers.h"

namespace quelbrin {

bool pickUpSellerIdentity(FlowContext& flow, const std::string& accountPage) {
    const std::optional<SellerIdentity> identity = readSellerIdentity(accountPage);
    if (!identity)
        return false;
    FlowState& state = flow.state;
    const std::string address = avatarAddress(identity->avatarPath, identity->id, identity->nick);
    // The fetch dispatches events while it waits: for them the seller is still the one before,
    // as for the store's keeper, and no run may start. The identity changes in one step after it.
    state.pickingUpIdentity = true;
    Bytes avatar = flow.pages.fetchPicture(address).body;
    state.pickingUpIdentity = false;
    state.sellerNick = identity->nick;
    state.sellerId = identity->id;
    state.avatarImage = std::move(avatar);
    flow.controls.setPictureBytes(state.avatarImage);
    flow.controls.setStatusText(messagePart, "卖家内部ID和旺旺号已获取成功。");
    flow.controls.setWindowCaption(state.sellerNick);
    flow.controls.setButtonEnabled(Button::bothUnrated, true);
    flow.controls.setButtonEnabled(Button::buyerRated, true);
    flow.controls.setButtonEnabled(Button::ratingManager, true);
    flow.controls.setButtonEnabled(Button::rateOrders, true);
    return true;
}

} // namespace quelbrin
