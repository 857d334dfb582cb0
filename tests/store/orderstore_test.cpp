// SPDX-License-Identifier: GPL-3.0-or-later
// The store keeps each seller's lists apart, survives reopening, migrates old files and never lets
// a bad file or an unwritable folder stop the program.
#include "store/orderstore.h"
#include "storefiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

using namespace quelbrin;
using quelbrin::testing::fileBytes;
using quelbrin::testing::FolderPermissionsBind;
using quelbrin::testing::modeOf;
using quelbrin::testing::TempFolder;

namespace {

constexpr std::int64_t t0 = 1765600000; // 2025-12-13 04:26:40 UTC
const std::string sellerA = "2200001111";
const std::string sellerB = "2200002222";

std::vector<std::string> numbers(const StoredListContents& list) {
    std::vector<std::string> out;
    for (const StoredOrder& order : list.orders)
        out.push_back(order.number);
    return out;
}

int userVersion(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    const int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

bool runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void fillSomeOrders(OrderStore& store, const std::string& seller) {
    ASSERT_EQ(
        store.addListedOrders(seller, StoredList::bothUnrated, {{"1001", "buyer1"}, {"1002", "buyer2"}}, t0),
        WriteResult::ok);
    ASSERT_EQ(store.setDealTime(seller, StoredList::bothUnrated, "1001", "2025-12-10 08:00:00", 46001.33, t0),
              WriteResult::ok);
    ASSERT_EQ(store.setLastSeller(seller), WriteResult::ok);
}

} // namespace

TEST(OrderStore, AFreshStoreIsTheOwnersAloneAndInWalMode) {
    const TempFolder home;
    const std::string path = home / "data/quelbrin/orders.sqlite3";
    {
        OrderStore store(path, t0);
        EXPECT_EQ(store.opening(), StoreOpening::created);
        EXPECT_FALSE(store.inMemory());
        fillSomeOrders(store, sellerA);
    }
    EXPECT_EQ(modeOf(home / "data/quelbrin"), 0700U);
    EXPECT_EQ(modeOf(path), 0600U);
    EXPECT_EQ(userVersion(path), OrderStore::schemaVersion);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(OrderStore, AFolderOthersCouldReadIsClosedToThem) {
    const TempFolder home;
    std::filesystem::create_directories(home / "shared");
    std::filesystem::permissions(home / "shared", std::filesystem::perms::all);
    OrderStore store(home / "shared/orders.sqlite3", t0);
    EXPECT_EQ(modeOf(home / "shared"), 0700U);
}

TEST(OrderStore, WhatWasWrittenIsThereAfterReopening) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        OrderStore store(path, t0);
        fillSomeOrders(store, sellerA);
        ASSERT_EQ(store.addListedOrders(sellerA, StoredList::buyerRated, {{"2001", "b"}}, t0 + 5),
                  WriteResult::ok);
        ASSERT_EQ(store.addNoticesGiven(sellerA, {"1001"}, t0 + 9), WriteResult::ok);
    }
    OrderStore store(path, t0 + 100);
    EXPECT_EQ(store.opening(), StoreOpening::opened);
    EXPECT_EQ(store.lastSeller(), sellerA);
    const StoredSeller stored = store.load(sellerA);
    ASSERT_EQ(numbers(stored.bothUnrated), (std::vector<std::string>{"1001", "1002"}));
    EXPECT_EQ(stored.bothUnrated.orders[0].buyer, "buyer1");
    EXPECT_EQ(stored.bothUnrated.orders[0].dealTimeText, "2025-12-10 08:00:00");
    EXPECT_DOUBLE_EQ(stored.bothUnrated.orders[0].dealTime.value_or(0), 46001.33);
    EXPECT_EQ(stored.bothUnrated.orders[0].firstSeen, t0);
    EXPECT_FALSE(stored.bothUnrated.orders[1].dealTime.has_value());
    EXPECT_EQ(numbers(stored.buyerRated), std::vector<std::string>{"2001"});
    EXPECT_EQ(stored.noticesGiven, std::set<std::string>{"1001"});
}

TEST(OrderStore, AnOrderListedAgainKeepsWhenItWasFirstSeenAndItsDealTime) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    fillSomeOrders(store, sellerA);
    ASSERT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1001", "renamed"}}, t0 + 60),
              WriteResult::ok);
    const StoredOrder order = store.load(sellerA).bothUnrated.orders.front();
    EXPECT_EQ(order.firstSeen, t0);
    EXPECT_EQ(order.buyer, "renamed");
    EXPECT_EQ(order.dealTimeText, "2025-12-10 08:00:00");
}

TEST(OrderStore, ACompleteRunDropsWhatItDidNotListAndMarksTheRest) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    ASSERT_EQ(
        store.addListedOrders(sellerA, StoredList::bothUnrated, {{"AB1", "x"}, {"2", "y"}, {"3", "z"}}, t0),
        WriteResult::ok);
    // Numbers match as the list matches them: ASCII case ignored.
    ASSERT_EQ(store.completeRun(sellerA, StoredList::bothUnrated, {"ab1", "3"}, t0 + 30), WriteResult::ok);
    const StoredSeller stored = store.load(sellerA);
    EXPECT_EQ(numbers(stored.bothUnrated), (std::vector<std::string>{"AB1", "3"}));
    EXPECT_EQ(stored.bothUnrated.lastCompleteRun, t0 + 30);
    for (const StoredOrder& order : stored.bothUnrated.orders)
        EXPECT_EQ(order.lastListed.value_or(0), t0 + 30) << order.number;
    EXPECT_EQ(stored.buyerRated.lastCompleteRun, 0);
}

// What a row of the ratings table says of an order, straight from the file.
std::string ratingRow(const std::string& path, const std::string& seller, const std::string& number) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT state, submitted, settled FROM ratings WHERE seller = ?1 AND number = ?2",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, seller.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, number.c_str(), -1, SQLITE_TRANSIENT);
    std::string row = "none";
    if (sqlite3_step(stmt) == SQLITE_ROW)
        row = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + " " +
              std::to_string(sqlite3_column_int64(stmt, 1)) + " " +
              (sqlite3_column_type(stmt, 2) == SQLITE_NULL ? std::string("-")
                                                           : std::to_string(sqlite3_column_int64(stmt, 2)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return row;
}

TEST(OrderStore, ASubmittingOrderStaysUnconfirmedAcrossReopeningUntilSettled) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        OrderStore store(path, t0);
        for (const char* number : {"7001", "7002", "7003", "7004"})
            ASSERT_EQ(store.markSubmitting(sellerA, number, t0 + 1), WriteResult::ok);
        ASSERT_EQ(store.markSubmitting(sellerB, "7001", t0 + 2), WriteResult::ok);
    }
    OrderStore store(path, t0 + 100);
    EXPECT_EQ(store.load(sellerA).unconfirmed,
              (std::map<std::string, std::int64_t>{
                  {"7001", t0 + 1}, {"7002", t0 + 1}, {"7003", t0 + 1}, {"7004", t0 + 1}}));
    ASSERT_EQ(store.settleRating(sellerA, "7001", RatingSettled::rated, t0 + 200), WriteResult::ok);
    ASSERT_EQ(store.settleRating(sellerA, "7002", RatingSettled::refused, t0 + 201), WriteResult::ok);
    ASSERT_EQ(store.settleRating(sellerA, "7003", RatingSettled::notTaken, t0 + 202), WriteResult::ok);
    // Settled is settled: a second word changes nothing.
    ASSERT_EQ(store.settleRating(sellerA, "7001", RatingSettled::refused, t0 + 300), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).unconfirmed, (std::map<std::string, std::int64_t>{{"7004", t0 + 1}}));
    EXPECT_EQ(store.load(sellerB).unconfirmed, (std::map<std::string, std::int64_t>{{"7001", t0 + 2}}));
    EXPECT_EQ(ratingRow(path, sellerA, "7001"),
              "rated " + std::to_string(t0 + 1) + " " + std::to_string(t0 + 200));
    EXPECT_EQ(ratingRow(path, sellerA, "7002"),
              "refused " + std::to_string(t0 + 1) + " " + std::to_string(t0 + 201));
    EXPECT_EQ(ratingRow(path, sellerA, "7003"), "none");
    EXPECT_EQ(ratingRow(path, sellerA, "7004"), "submitting " + std::to_string(t0 + 1) + " -");
    // Submitted again after a refusal: submitting once more, with the new time.
    ASSERT_EQ(store.markSubmitting(sellerA, "7002", t0 + 400), WriteResult::ok);
    EXPECT_EQ(ratingRow(path, sellerA, "7002"), "submitting " + std::to_string(t0 + 400) + " -");
}

TEST(OrderStore, ACompleteRunSettlesAsRatedWhatNeitherListHoldsAnyMore) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    ASSERT_EQ(
        store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1", "a"}, {"2", "b"}, {"3", "c"}}, t0),
        WriteResult::ok);
    ASSERT_EQ(store.addListedOrders(sellerA, StoredList::buyerRated, {{"9", "z"}}, t0), WriteResult::ok);
    for (const char* number : {"1", "2", "9"})
        ASSERT_EQ(store.markSubmitting(sellerA, number, t0 + 1), WriteResult::ok);
    // 1 is listed still; 2 is not, and was rated; 9 is the other list's, which this run never lists.
    ASSERT_EQ(store.completeRun(sellerA, StoredList::bothUnrated, {"1", "3"}, t0 + 30), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).unconfirmed,
              (std::map<std::string, std::int64_t>{{"1", t0 + 1}, {"9", t0 + 1}}));
}

TEST(OrderStore, TwoSellersInOneFileNeverMix) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    // The same order numbers under both, in both lists.
    for (const std::string& seller : {sellerA, sellerB})
        for (const StoredList list : {StoredList::bothUnrated, StoredList::buyerRated})
            ASSERT_EQ(store.addListedOrders(seller, list, {{"1", seller}, {"2", seller}}, t0),
                      WriteResult::ok);
    ASSERT_EQ(store.setDealTime(sellerA, StoredList::bothUnrated, "1", "2025-12-01 00:00:00", 1.0, t0),
              WriteResult::ok);
    ASSERT_EQ(store.removeOrder(sellerA, StoredList::bothUnrated, "2"), WriteResult::ok);
    ASSERT_EQ(store.completeRun(sellerA, StoredList::buyerRated, {}, t0 + 1), WriteResult::ok);
    ASSERT_EQ(store.addNoticesGiven(sellerA, {"1"}, t0), WriteResult::ok);

    const StoredSeller a = store.load(sellerA);
    const StoredSeller b = store.load(sellerB);
    EXPECT_EQ(numbers(a.bothUnrated), std::vector<std::string>{"1"});
    EXPECT_TRUE(a.buyerRated.orders.empty());
    EXPECT_EQ(numbers(b.bothUnrated), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(numbers(b.buyerRated), (std::vector<std::string>{"1", "2"}));
    for (const StoredOrder& order : b.bothUnrated.orders) {
        EXPECT_EQ(order.buyer, sellerB);
        EXPECT_TRUE(order.dealTimeText.empty());
    }
    EXPECT_EQ(b.buyerRated.lastCompleteRun, 0);
    EXPECT_TRUE(b.noticesGiven.empty());
}

TEST(OrderStore, ForgettingASellerTakesEverythingOfItsAndNothingOfAnothers) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    for (const std::string& seller : {sellerA, sellerB}) {
        fillSomeOrders(store, seller);
        ASSERT_EQ(store.completeRun(seller, StoredList::buyerRated, {}, t0 + 1), WriteResult::ok);
        ASSERT_EQ(store.addNoticesGiven(seller, {"1001"}, t0), WriteResult::ok);
        ASSERT_EQ(store.markSubmitting(seller, "1002", t0), WriteResult::ok);
    }
    // B was the last one signed in; forgetting A leaves that alone.
    ASSERT_EQ(store.forgetSeller(sellerA), WriteResult::ok);
    EXPECT_EQ(store.lastSeller(), sellerB);
    const StoredSeller a = store.load(sellerA);
    EXPECT_TRUE(a.bothUnrated.orders.empty());
    EXPECT_EQ(a.buyerRated.lastCompleteRun, 0);
    EXPECT_TRUE(a.noticesGiven.empty());
    EXPECT_TRUE(a.unconfirmed.empty());
    const StoredSeller b = store.load(sellerB);
    EXPECT_EQ(numbers(b.bothUnrated), (std::vector<std::string>{"1001", "1002"}));
    EXPECT_NE(b.buyerRated.lastCompleteRun, 0);
    EXPECT_EQ(b.noticesGiven.size(), 1U);
    EXPECT_EQ(b.unconfirmed.size(), 1U);

    ASSERT_EQ(store.forgetSeller(sellerB), WriteResult::ok);
    EXPECT_TRUE(store.lastSeller().empty());
    EXPECT_EQ(store.forgetSeller("1 OR 1=1"), WriteResult::failed);
}

TEST(OrderStore, ASellerIdThatIsNotANumberIsRefused) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    for (const std::string& seller : {std::string(), std::string("12' OR '1'='1"), std::string("１２")}) {
        EXPECT_EQ(store.addListedOrders(seller, StoredList::bothUnrated, {{"1", "x"}}, t0),
                  WriteResult::failed);
        EXPECT_EQ(store.setLastSeller(seller), WriteResult::failed);
        EXPECT_TRUE(store.load(seller).bothUnrated.orders.empty());
    }
    EXPECT_TRUE(store.lastSeller().empty());
}

TEST(OrderStore, AVersionOneFileMigratesAndKeepsItsOrders) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    // As the first version of the program left it.
    ASSERT_TRUE(runSql(path,
                       "CREATE TABLE orders(seller TEXT NOT NULL, list INTEGER NOT NULL,"
                       " number TEXT NOT NULL COLLATE NOCASE, buyer TEXT NOT NULL DEFAULT '',"
                       " deal_text TEXT NOT NULL DEFAULT '', deal_value REAL, first_seen INTEGER NOT NULL,"
                       " PRIMARY KEY(seller, list, number));"
                       "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                       "INSERT INTO orders VALUES('2200001111', 1, '7001', 'old', '2025-12-01 10:00:00',"
                       " 45992.41, 1765000000);"
                       "INSERT INTO meta VALUES('last_seller', '2200001111');"
                       "PRAGMA user_version=1;"));
    OrderStore store(path, t0);
    EXPECT_EQ(store.opening(), StoreOpening::opened);
    const StoredSeller stored = store.load(sellerA);
    ASSERT_EQ(numbers(stored.bothUnrated), std::vector<std::string>{"7001"});
    EXPECT_EQ(stored.bothUnrated.orders[0].dealTimeText, "2025-12-01 10:00:00");
    EXPECT_FALSE(stored.bothUnrated.orders[0].lastListed.has_value());
    EXPECT_EQ(store.lastSeller(), sellerA);
    // What versions 2 and 3 added works on the migrated file.
    EXPECT_EQ(store.completeRun(sellerA, StoredList::bothUnrated, {"7001"}, t0), WriteResult::ok);
    EXPECT_EQ(store.addNoticesGiven(sellerA, {"7001"}, t0), WriteResult::ok);
    EXPECT_EQ(store.markSubmitting(sellerA, "7001", t0), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).unconfirmed.count("7001"), 1U);
    EXPECT_EQ(userVersion(path), OrderStore::schemaVersion);
    EXPECT_EQ(userVersion(path), 5);
}

TEST(OrderStore, AReadOnlyFolderKeepsTheStoreInMemoryWithWhatTheFileHeld) {
    // The file is read through an SQLite address: characters it reads specially stay in the path.
    for (const char* name : {"data", "da#ta?x=1%20"}) {
        SCOPED_TRACE(name);
        const TempFolder home;
        const std::string folder = home / name;
        const std::string path = folder + "/orders.sqlite3";
        {
            OrderStore store(path, t0);
            fillSomeOrders(store, sellerA);
        }
        const std::string before = fileBytes(path);
        std::filesystem::permissions(folder,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const FolderPermissionsBind bind;
        OrderStore store(path, t0 + 1);
        EXPECT_EQ(store.opening(), StoreOpening::inMemory);
        EXPECT_TRUE(store.inMemory());
        EXPECT_EQ(store.lastSeller(), sellerA);
        EXPECT_EQ(store.load(sellerA).bothUnrated.orders.size(), 2U);
        EXPECT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1003", "c"}}, t0 + 2),
                  WriteResult::ok);
        EXPECT_EQ(store.load(sellerA).bothUnrated.orders.size(), 3U);
        EXPECT_EQ(fileBytes(path), before);
    }
}

TEST(OrderStore, AFolderThatCannotBeMadeKeepsAnEmptyStoreInMemory) {
    const TempFolder home;
    std::filesystem::create_directories(home / "locked");
    std::filesystem::permissions(home / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const FolderPermissionsBind bind;
    OrderStore store(home / "locked/quelbrin/orders.sqlite3", t0);
    EXPECT_EQ(store.opening(), StoreOpening::inMemory);
    EXPECT_FALSE(std::filesystem::exists(home / "locked/quelbrin"));
    EXPECT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1", "x"}}, t0), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).bothUnrated.orders.size(), 1U);
}

TEST(OrderStore, AFullDiskIsToldAsNoRoomAndLosesNothingWrittenBefore) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    fillSomeOrders(store, sellerA);
    // No page may be added beyond those the file has: the next growth fails as on a full disk.
    ASSERT_EQ(sqlite3_exec(store.handle(), "PRAGMA max_page_count=1", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<ListedOrder> many;
    many.reserve(500);
    for (int i = 0; i < 500; ++i)
        many.push_back({std::to_string(5000 + i), std::string(100, 'b')});
    EXPECT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, many, t0), WriteResult::noRoom);
    EXPECT_EQ(numbers(store.load(sellerA).bothUnrated), (std::vector<std::string>{"1001", "1002"}));
}

TEST(OrderStore, ANoticeGivenGoesWithItsOrder) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    ASSERT_EQ(
        store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1", "x"}, {"2", "y"}, {"4", "w"}}, t0),
        WriteResult::ok);
    ASSERT_EQ(store.addListedOrders(sellerA, StoredList::buyerRated, {{"3", "z"}, {"4", "w"}}, t0),
              WriteResult::ok);
    ASSERT_EQ(store.addNoticesGiven(sellerA, {"1", "2", "3", "4"}, t0), WriteResult::ok);
    ASSERT_EQ(store.addNoticesGiven(sellerB, {"1"}, t0), WriteResult::ok);
    // Rated; dropped by a complete run; still in the other list.
    ASSERT_EQ(store.removeOrder(sellerA, StoredList::bothUnrated, "1"), WriteResult::ok);
    ASSERT_EQ(store.completeRun(sellerA, StoredList::buyerRated, {"4"}, t0 + 1), WriteResult::ok);
    ASSERT_EQ(store.removeOrder(sellerA, StoredList::buyerRated, "4"), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).noticesGiven, (std::set<std::string>{"2", "4"}));
    EXPECT_EQ(store.load(sellerB).noticesGiven, std::set<std::string>{"1"});
}
