// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "flow/flowcontext.h"

#include <string>

namespace quelbrin {

// Reads the seller's nick, id and avatar from the account page text; on success stores them,
// shows them and enables the three buttons. Without an identity on the page nothing changes (false).
bool pickUpSellerIdentity(FlowContext& flow, const std::string& accountPage);

} // namespace quelbrin
