// SPDX-License-Identifier: GPL-3.0-or-later
// What keeping the lists costs: putting 10,000 stored orders back into the lists at start, and
// writing a run's 45 deal times, each against the run's own floor (a 45-order run waits a second
// after every detail read, so it takes at least 45 s).
#include "flow/orderkeeper.h"
#include "orders/orderlistmodel.h"
#include "orders/orderlistview.h"
#include "orders/ordertable.h"
#include "store/storewriter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace quelbrin::bench {
namespace {

constexpr int storedOrders = 10000;
const std::string seller = "2200001111";

std::string twoDigits(unsigned v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string dealTimeOf(std::mt19937& random) {
    return "2025-12-" + twoDigits(1 + random() % 12) + " " + twoDigits(random() % 24) + ":" +
           twoDigits(random() % 60) + ":" + twoDigits(random() % 60);
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quelbrin-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string file() const { return path_ + "/orders.sqlite3"; }

private:
    std::string path_;
};

// A store holding storedOrders orders of one seller, each with a deal time, in one list.
void fillStore(const std::string& path) {
    OrderStore store(path, 1765600000);
    std::mt19937 random(42);
    std::vector<ListedOrder> orders;
    orders.reserve(storedOrders);
    for (int i = 0; i < storedOrders; ++i)
        orders.push_back({std::to_string(1000000000000LL + i), "买家" + std::to_string(i)});
    store.addListedOrders(seller, StoredList::bothUnrated, orders, 1765600000);
    for (const ListedOrder& order : orders)
        store.setDealTime(seller, StoredList::bothUnrated, order.number, dealTimeOf(random), 46000.5,
                          1765600000);
    store.setLastSeller(seller);
}

struct NullControls : ControlsPort {
    void setStatusText(int, const std::string&) override {}
    void setWindowCaption(const std::string&) override {}
    void setButtonEnabled(Button, bool) override {}
    void setPictureBytes(const Bytes&) override {}
    void setTimerPeriod(Timer, int) override {}
    int timerPeriod(Timer) const override { return 0; }
    bool copyToClipboard(const std::string&) override { return true; }
    void showListSummary(const std::string&) override {}
    void showProgress(int, int) override {}
    void showMessage(const std::string&, const std::string&) override {}
    void announce(const std::string&, const std::string&) override {}
};

OrderRows& rowsOf(OrderRows& rows) {
    return rows;
}
OrderRows& rowsOf(OrderListView& view) {
    return view.rows();
}

// From the file to rows with their days left, colours, counts and last-day baseline, as at start.
template <typename List> void loadIntoLists(benchmark::State& state) {
    const Folder folder;
    fillStore(folder.file());
    while (state.KeepRunning()) {
        StoreWriter writer(std::make_unique<OrderStore>(folder.file(), 1765600000), {});
        FlowState flow;
        NullControls controls;
        List bothList({"a", "b", "c", "d"});
        List buyerList({"a", "b", "c", "d"});
        OrderRows& both = rowsOf(bothList);
        OrderRows& buyer = rowsOf(buyerList);
        OrderKeeper keeper(OrderKeeper::Parts{flow, controls, both, buyer, writer});
        keeper.restoreLastSeller();
        if (both.rowCount() != storedOrders)
            state.SkipWithError("not every order came back");
        benchmark::DoNotOptimize(both.rowCount());
    }
}

// The table the list model keeps its rows in, the model itself (no view attached), and the list
// widget of the window (a view over the model, not shown).
struct Table : OrderRowTable {
    explicit Table(const std::array<const char*, orderColumnCount>&) {}
};
struct Model : OrderListModel {
    explicit Model(const std::array<const char*, orderColumnCount>& titles) : OrderListModel(titles) {}
};

void BM_LoadStoredOrdersIntoTable(benchmark::State& state) {
    loadIntoLists<Table>(state);
}
BENCHMARK(BM_LoadStoredOrdersIntoTable)->Unit(benchmark::kMillisecond);

void BM_LoadStoredOrdersIntoModel(benchmark::State& state) {
    loadIntoLists<Model>(state);
}
BENCHMARK(BM_LoadStoredOrdersIntoModel)->Unit(benchmark::kMillisecond);

void BM_LoadStoredOrdersIntoListWidget(benchmark::State& state) {
    loadIntoLists<OrderListView>(state);
}
BENCHMARK(BM_LoadStoredOrdersIntoListWidget)->Unit(benchmark::kMillisecond);

// 45 deal times, each its own transaction, as a run writes them (on the writer's thread).
void BM_Write45DealTimes(benchmark::State& state) {
    const Folder folder;
    OrderStore store(folder.file(), 1765600000);
    std::vector<ListedOrder> orders;
    orders.reserve(45);
    for (int i = 0; i < 45; ++i)
        orders.push_back({std::to_string(2000000000000LL + i), "n"});
    store.addListedOrders(seller, StoredList::bothUnrated, orders, 1765600000);
    std::mt19937 random(7);
    while (state.KeepRunning())
        for (const ListedOrder& order : orders)
            if (store.setDealTime(seller, StoredList::bothUnrated, order.number, dealTimeOf(random), 46000.5,
                                  1765600000) != WriteResult::ok)
                state.SkipWithError("a write failed");
}
BENCHMARK(BM_Write45DealTimes)->Unit(benchmark::kMillisecond);

// What the window's thread spends handing the same 45 writes over.
void BM_Post45DealTimes(benchmark::State& state) {
    const Folder folder;
    StoreWriter writer(std::make_unique<OrderStore>(folder.file(), 1765600000), {});
    std::mt19937 random(7);
    while (state.KeepRunning()) {
        for (int i = 0; i < 45; ++i)
            writer.post([number = std::to_string(2000000000000LL + i),
                         deal = dealTimeOf(random)](OrderStore& store) {
                return store.setDealTime(seller, StoredList::bothUnrated, number, deal, 46000.5, 1765600000);
            });
        state.PauseTiming();
        writer.flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Post45DealTimes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quelbrin::bench

int main(int argc, char** argv) {
    // The list widget needs an application object; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
