// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sold-orders query form, checked byte for byte: 33 fields in a fixed order with fixed values,
// apart from the page number and the seller's id.
#include "scenario.h"

#include <string>
#include <string_view>

namespace marketsim {

struct QueryForm {
    bool valid = false;
    std::string reason; // why not, for the error page and the request log
    OrderKind kind = OrderKind::bothUnrated;
    int page = 0;
};

QueryForm checkQueryForm(std::string_view body, std::string_view sellerId);

} // namespace marketsim
