// SPDX-License-Identifier: GPL-3.0-or-later
// The page readers on a 1 MB page, beside one plain std::string::find pass over the same page.
#include "pagegen.h"

#include "market/readers.h"

#include <benchmark/benchmark.h>

#include <string>

namespace quelbrin::bench {
namespace {

constexpr std::size_t pageSize = 1 << 20;

const std::string& fullPage() {
    static const std::string page = makeMarketPage(pageSize, 15);
    return page;
}

// A page without any feature: every reader must scan it all (a sign-in or error page).
const std::string& barePage() {
    static const std::string page = makeMarketPage(pageSize, 0, {false, false, false, false});
    return page;
}

const std::string& pageFor(const benchmark::State& state) {
    return state.range(0) == 0 ? fullPage() : barePage();
}

void finish(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.SetLabel(state.range(0) == 0 ? "page with features" : "page without (full scan)");
}

void BM_StringFindPass(benchmark::State& state) {
    const std::string& page = pageFor(state);
    while (state.KeepRunning()) {
        // A needle that is nowhere in the page, so find walks all of it.
        benchmark::DoNotOptimize(page.find("class=\"confirm-time-absent\">"));
    }
    finish(state, page.size());
}

void BM_ReadPageTitle(benchmark::State& state) {
    const std::string& page = pageFor(state);
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(readPageTitle(page));
    }
    finish(state, page.size());
}

void BM_ReadSellerIdentity(benchmark::State& state) {
    const std::string& page = pageFor(state);
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(readSellerIdentity(page));
    }
    finish(state, page.size());
}

void BM_ReadOrderPairs(benchmark::State& state) {
    const std::string& page = pageFor(state);
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(readOrderPairs(page));
    }
    finish(state, page.size());
}

void BM_ReadDealTime(benchmark::State& state) {
    const std::string& page = pageFor(state);
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(readDealTime(page));
    }
    finish(state, page.size());
}

void BM_StripScheme(benchmark::State& state) {
    const std::string address = "https://trade.market.test/trade/itemlist/list_sold_items.htm";
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(stripScheme(address));
    }
}

BENCHMARK(BM_StringFindPass)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadPageTitle)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadSellerIdentity)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadOrderPairs)->Arg(0)->Arg(1);
BENCHMARK(BM_ReadDealTime)->Arg(0)->Arg(1);
BENCHMARK(BM_StripScheme);

} // namespace
} // namespace quelbrin::bench
