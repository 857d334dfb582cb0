// SPDX-License-Identifier: GPL-3.0-or-later
// Ordering, refreshing and merging on lists of 10,000 rows.
#include "pagegen.h"

#include "market/orderlistpage.h"
#include "orders/ordering.h"
#include "orders/ordertable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quelbrin::bench {
namespace {

constexpr int listRows = 10000;

std::string twoDigits(unsigned v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Rows in random deal-time order, mostly in the marketplace's form, a few in other forms or empty.
OrderRowTable makeList() {
    std::mt19937 random(42);
    OrderRowTable table;
    for (int i = 0; i < listRows; ++i) {
        const int row = table.insertOrder(table.rowCount(), std::to_string(1000000000000LL + i));
        table.setCellText(row, buyerAccountColumn, "买家" + std::to_string(i));
        const unsigned day = 1 + random() % 28;
        const unsigned hour = random() % 24;
        const unsigned kind = random() % 20;
        std::string deal;
        if (kind == 0) {
            deal = "";
        } else if (kind == 1) {
            deal = "2015年9月" + std::to_string(day) + "日" + std::to_string(hour) + "时5分6秒";
        } else {
            deal = "2015-09-" + twoDigits(day) + " " + twoDigits(hour) + ":" + twoDigits(random() % 60) +
                   ":" + twoDigits(random() % 60);
        }
        table.setCellText(row, dealTimeColumn, deal);
    }
    return table;
}

void BM_SortByDealTime(benchmark::State& state) {
    const OrderRowTable unsorted = makeList();
    OrderRowTable table;
    while (state.KeepRunning()) {
        // The copy, and freeing the previous round's rows, stay outside the timing.
        state.PauseTiming();
        table = unsorted;
        state.ResumeTiming();
        sortByDealTime(table, dealTimeColumn);
        benchmark::DoNotOptimize(table.rows().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * listRows);
}

// The yardstick for the sort above: the same dates, read beforehand, sorted as plain doubles.
void BM_StableSortPreParsedDoubles(benchmark::State& state) {
    const OrderRowTable list = makeList();
    std::vector<double> unsorted;
    for (const OrderRow& row : list.rows()) {
        unsorted.push_back(parseDateTime(row.dealTimeText).value);
    }
    std::vector<double> values;
    while (state.KeepRunning()) {
        state.PauseTiming();
        values = unsorted;
        state.ResumeTiming();
        std::stable_sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * listRows);
}

void BM_RefreshDaysLeft(benchmark::State& state) {
    OrderRowTable table = makeList();
    const DateTime now = parseDateTime("2015-09-25 18:00:00");
    while (state.KeepRunning()) {
        refreshDaysLeft(table, now);
        benchmark::DoNotOptimize(table.rows().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * listRows);
}

void BM_MergePageIntoList(benchmark::State& state) {
    const OrderRowTable list = makeList();
    // A realistic result page of 15 new orders (about 60 KB).
    const std::string page = makeMarketPage(std::size_t{64} * 1024, ordersPerPage);
    while (state.KeepRunning()) {
        state.PauseTiming();
        OrderRowTable table = list;
        state.ResumeTiming();
        benchmark::DoNotOptimize(mergeOrderListPage(page, table, [] {}));
    }
}

BENCHMARK(BM_SortByDealTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortPreParsedDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshDaysLeft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePageIntoList)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quelbrin::bench
