// SPDX-License-Identifier: GPL-3.0-or-later
// Changes are written in the order they were made, by a thread of their own; a read asked for
// sees every change before it, and a write that fails is told.
#include "store/storewriter.h"
#include "storefiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

using namespace quelbrin;
using quelbrin::testing::TempFolder;

namespace {

const std::string seller = "3300001";

} // namespace

TEST(StoreWriter, WritesInOrderAndAReadSeesEveryEarlierChange) {
    const TempFolder home;
    StoreWriter writer(std::make_unique<OrderStore>(home / "orders.sqlite3", 1000), {});
    for (int i = 0; i < 45; ++i) {
        const std::string number = std::to_string(9000 + i);
        writer.post([number](OrderStore& store) {
            return store.addListedOrders(seller, StoredList::bothUnrated, {{number, "n"}}, 1000);
        });
        writer.post([number](OrderStore& store) {
            return store.setDealTime(seller, StoredList::bothUnrated, number, "2025-12-01 00:00:00", 1.0,
                                     1000);
        });
    }
    writer.post([](OrderStore& store) { return store.removeOrder(seller, StoredList::bothUnrated, "9000"); });
    const StoredSeller stored = writer.ask([](OrderStore& store) { return store.load(seller); });
    ASSERT_EQ(stored.bothUnrated.orders.size(), 44U);
    for (const StoredOrder& order : stored.bothUnrated.orders)
        EXPECT_EQ(order.dealTimeText, "2025-12-01 00:00:00") << order.number;
}

TEST(StoreWriter, WhatIsQueuedAtTheEndIsWrittenBeforeItCloses) {
    const TempFolder home;
    {
        StoreWriter writer(std::make_unique<OrderStore>(home / "orders.sqlite3", 1000), {});
        for (int i = 0; i < 20; ++i)
            writer.post([i](OrderStore& store) {
                return store.addListedOrders(seller, StoredList::buyerRated, {{std::to_string(i), "n"}},
                                             1000);
            });
    }
    OrderStore store(home / "orders.sqlite3", 1001);
    EXPECT_EQ(store.load(seller).buyerRated.orders.size(), 20U);
}

TEST(StoreWriter, AFailedWriteIsToldOnEachFailure) {
    const TempFolder home;
    std::atomic<int> noRoom = 0;
    std::atomic<int> failed = 0;
    StoreWriter writer(std::make_unique<OrderStore>(home / "orders.sqlite3", 1000),
                       [&](WriteResult result) { ++(result == WriteResult::noRoom ? noRoom : failed); });
    EXPECT_EQ(writer.opening(), StoreOpening::created);
    writer.post([](OrderStore& store) {
        sqlite3_exec(store.handle(), "PRAGMA max_page_count=1", nullptr, nullptr, nullptr);
        return WriteResult::ok;
    });
    std::vector<ListedOrder> many(300, ListedOrder{"", std::string(100, 'b')});
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].number = std::to_string(i);
    writer.post([many](OrderStore& store) {
        return store.addListedOrders(seller, StoredList::bothUnrated, many, 1);
    });
    writer.post([](OrderStore& store) { return store.setLastSeller("not a number"); });
    writer.flush();
    EXPECT_EQ(noRoom, 1);
    EXPECT_EQ(failed, 1);
}
