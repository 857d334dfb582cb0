// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pages of realistic size and shape for the benchmarks: markup, scripts and Chinese text around
// the few features the readers look for.
#include <cstddef>
#include <string>

namespace quelbrin::bench {

struct PageFeatures {
    bool title = true;
    bool identity = true;
    bool orderBlock = true;
    bool dealTime = true;
};

// About targetSize bytes: a head with its title, filler rows, the account marker and identity, an
// order block of `orders` orders, more filler, and the deal time near the end.
std::string makeMarketPage(std::size_t targetSize, int orders, PageFeatures features = {});

} // namespace quelbrin::bench
