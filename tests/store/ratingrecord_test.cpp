// SPDX-License-Identifier: GPL-3.0-or-later
// The record of ratings, the orders kept from the last-day guard and the time each deal time was
// read: kept per seller, across reopening, and brought into a file an older version left.
#include "store/orderstore.h"
#include "storefiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quelbrin;
using quelbrin::testing::TempFolder;

namespace {

constexpr std::int64_t t0 = 1765600000;
const std::string sellerA = "2200001111";
const std::string sellerB = "2200002222";

bool runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

RatingNote note(RatingWay way, RatingGrade grade, const std::string& words, const std::string& buyer = "b") {
    return RatingNote{"nickA", buyer, grade, words, way};
}

// What the record says of one entry, in a form a failure shows at a glance.
std::string entryText(const RecordedRating& r) {
    static const char* const ways[] = {"hand", "batch", "guard"};
    static const char* const grades[] = {"good", "neutral", "bad", "unknown"};
    static const char* const results[] = {"rated", "refused", "unconfirmed", "notTaken"};
    return r.seller + " " + r.number + " " + r.buyer + " " + std::to_string(r.made - t0) + " " +
           grades[static_cast<int>(r.grade)] + " [" + r.words + "] " + ways[static_cast<int>(r.way)] + " " +
           results[static_cast<int>(r.result)] + " [" + r.reason + "] " +
           (r.settled ? std::to_string(*r.settled - t0) : std::string("-"));
}

std::vector<std::string> recordText(OrderStore& store) {
    std::vector<std::string> out;
    for (const RecordedRating& r : store.ratingRecord())
        out.push_back(entryText(r));
    return out;
}

} // namespace

TEST(RatingRecord, AVersionThreeFileMigratesKeepingItsOrdersAndUnconfirmedRatings) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    // As the version before the record left it.
    ASSERT_TRUE(runSql(
        path,
        "CREATE TABLE orders(seller TEXT NOT NULL, list INTEGER NOT NULL,"
        " number TEXT NOT NULL COLLATE NOCASE, buyer TEXT NOT NULL DEFAULT '',"
        " deal_text TEXT NOT NULL DEFAULT '', deal_value REAL, first_seen INTEGER NOT NULL,"
        " PRIMARY KEY(seller, list, number));"
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "ALTER TABLE orders ADD COLUMN last_listed INTEGER;"
        "CREATE TABLE list_runs(seller TEXT NOT NULL, list INTEGER NOT NULL, last_complete INTEGER NOT NULL,"
        " PRIMARY KEY(seller, list));"
        "CREATE TABLE notices_given(seller TEXT NOT NULL, number TEXT NOT NULL COLLATE NOCASE,"
        " given INTEGER NOT NULL, PRIMARY KEY(seller, number));"
        "CREATE TABLE ratings(seller TEXT NOT NULL, number TEXT NOT NULL COLLATE NOCASE,"
        " state TEXT NOT NULL CHECK(state IN ('submitting', 'rated', 'refused')),"
        " submitted INTEGER NOT NULL, settled INTEGER, PRIMARY KEY(seller, number));"
        "INSERT INTO orders VALUES('2200001111', 1, '7001', 'old', '2025-12-01 10:00:00', 45992.41,"
        " 1765000000, 1765000100);"
        "INSERT INTO orders VALUES('2200001111', 2, '7002', 'older', '', NULL, 1765000000, NULL);"
        "INSERT INTO list_runs VALUES('2200001111', 1, 1765000100);"
        "INSERT INTO notices_given VALUES('2200001111', '7001', 1765000200);"
        "INSERT INTO ratings VALUES('2200001111', '7002', 'submitting', 1765000300, NULL);"
        "INSERT INTO meta VALUES('last_seller', '2200001111');"
        "PRAGMA user_version=3;"));
    {
        OrderStore store(path, t0);
        ASSERT_EQ(store.opening(), StoreOpening::opened);
        const StoredSeller stored = store.load(sellerA);
        ASSERT_EQ(stored.bothUnrated.orders.size(), 1U);
        EXPECT_EQ(stored.bothUnrated.orders[0].dealTimeText, "2025-12-01 10:00:00");
        EXPECT_EQ(stored.bothUnrated.orders[0].lastListed, 1765000100);
        // Read before the time of reading was kept: unknown, never a made-up time.
        EXPECT_FALSE(stored.bothUnrated.orders[0].dealTimeReadAt.has_value());
        EXPECT_EQ(stored.bothUnrated.lastCompleteRun, 1765000100);
        ASSERT_EQ(stored.buyerRated.orders.size(), 1U);
        EXPECT_EQ(stored.noticesGiven, std::set<std::string>{"7001"});
        EXPECT_EQ(stored.unconfirmed, (std::map<std::string, std::int64_t>{{"7002", 1765000300}}));
        EXPECT_TRUE(stored.excluded.empty());
        EXPECT_TRUE(stored.guardTried.empty());
        EXPECT_TRUE(store.ratingRecord().empty());
        // A submission from before the record settles as it did, and the record stays empty of it.
        EXPECT_EQ(store.settleRating(sellerA, "7002", RatingSettled::rated, t0), WriteResult::ok);
        EXPECT_TRUE(store.load(sellerA).unconfirmed.empty());
        EXPECT_TRUE(store.ratingRecord().empty());
        // What this version added works on the migrated file.
        EXPECT_EQ(store.setExcluded(sellerA, {"7001"}, true, t0), WriteResult::ok);
        EXPECT_EQ(store.setDealTime(sellerA, StoredList::bothUnrated, "7001", "2025-12-01 10:00:00", 45992.41,
                                    t0 + 5),
                  WriteResult::ok);
        EXPECT_EQ(
            store.markSubmitting(sellerA, "7001", t0 + 6, note(RatingWay::guard, RatingGrade::good, "谢谢")),
            WriteResult::ok);
    }
    OrderStore store(path, t0 + 10);
    const StoredSeller stored = store.load(sellerA);
    EXPECT_EQ(stored.bothUnrated.orders[0].dealTimeReadAt, t0 + 5);
    EXPECT_EQ(stored.excluded, std::set<std::string>{"7001"});
    EXPECT_EQ(stored.guardTried, std::set<std::string>{"7001"});
    EXPECT_EQ(recordText(store),
              std::vector<std::string>{sellerA + " 7001 b 6 good [谢谢] guard unconfirmed [] -"});
}

// Each way a rating ends, as the record then tells it.
struct RecordCase {
    const char* name;
    RatingWay way;
    RatingGrade grade;
    const char* words;
    // What follows the submission; none for an answer still awaited.
    std::optional<RatingSettled> settled;
    const char* reason;
    const char* expected; // from the number on
};

class RatingRecordEnds : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RatingRecordEnds, TheEntryTakesTheMarketplacesAnswer) {
    const RecordCase& c = GetParam();
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        OrderStore store(path, t0);
        ASSERT_EQ(store.markSubmitting(sellerA, "9001", t0 + 1, note(c.way, c.grade, c.words, "买家甲")),
                  WriteResult::ok);
        if (c.settled) {
            ASSERT_EQ(store.settleRating(sellerA, "9001", *c.settled, t0 + 2, c.reason), WriteResult::ok);
            // A second word on a settled order changes nothing.
            ASSERT_EQ(store.settleRating(sellerA, "9001", RatingSettled::refused, t0 + 3, "later"),
                      WriteResult::ok);
        }
    }
    OrderStore store(path, t0 + 10);
    const std::vector<RecordedRating> record = store.ratingRecord();
    ASSERT_EQ(record.size(), 1U);
    EXPECT_EQ(record[0].shop, "nickA");
    EXPECT_EQ(entryText(record[0]), sellerA + " 9001 买家甲 1 " + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, RatingRecordEnds,
    ::testing::Values(RecordCase{"BatchRated", RatingWay::batch, RatingGrade::good, "好",
                                 RatingSettled::rated, "", "good [好] batch rated [] 2"},
                      RecordCase{"BatchRefusedKeepsTheReason", RatingWay::batch, RatingGrade::bad, "差",
                                 RatingSettled::refused, "评价内容不符合规范",
                                 "bad [差] batch refused [评价内容不符合规范] 2"},
                      RecordCase{"NeutralNotTaken", RatingWay::batch, RatingGrade::neutral, "",
                                 RatingSettled::notTaken, "x", "neutral [] batch notTaken [] 2"},
                      RecordCase{"GuardRated", RatingWay::guard, RatingGrade::good, "谢谢惠顾",
                                 RatingSettled::rated, "", "good [谢谢惠顾] guard rated [] 2"},
                      // No answer yet: unconfirmed across reopening, with no settled time.
                      RecordCase{"GuardUnconfirmedStaysSo", RatingWay::guard, RatingGrade::good, "",
                                 std::nullopt, "", "good [] guard unconfirmed [] -"}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

TEST(RatingRecord, KeepsEveryAttemptNewestFirstAndEachSellersOwn) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    ASSERT_EQ(
        store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1", "x"}, {"2", "y"}, {"3", "z"}}, t0),
        WriteResult::ok);
    // Refused, then submitted again and rated: two entries for one order.
    ASSERT_EQ(store.markSubmitting(sellerA, "1", t0 + 1, note(RatingWay::batch, RatingGrade::good, "a")),
              WriteResult::ok);
    ASSERT_EQ(store.settleRating(sellerA, "1", RatingSettled::refused, t0 + 2, "忙"), WriteResult::ok);
    ASSERT_EQ(store.markSubmitting(sellerA, "1", t0 + 3, note(RatingWay::batch, RatingGrade::good, "a")),
              WriteResult::ok);
    ASSERT_EQ(store.settleRating(sellerA, "1", RatingSettled::rated, t0 + 4), WriteResult::ok);
    // The guard's unconfirmed one, which a complete run that no longer lists it settles as rated.
    ASSERT_EQ(store.markSubmitting(sellerA, "2", t0 + 5, note(RatingWay::guard, RatingGrade::good, "g")),
              WriteResult::ok);
    ASSERT_EQ(store.completeRun(sellerA, StoredList::bothUnrated, {"1", "3"}, t0 + 6), WriteResult::ok);
    // An unconfirmed batch submission, then the seller's own rating on the page: the earlier one
    // cannot have been taken.
    ASSERT_EQ(store.markSubmitting(sellerA, "3", t0 + 7, note(RatingWay::batch, RatingGrade::bad, "b")),
              WriteResult::ok);
    ASSERT_EQ(
        store.recordHandRating(sellerA, "3", note(RatingWay::hand, RatingGrade::unknown, "", "z"), t0 + 8),
        WriteResult::ok);
    // Another seller's, with the same order number, by the guard too.
    ASSERT_EQ(store.markSubmitting(sellerB, "2", t0 + 9, note(RatingWay::guard, RatingGrade::good, "B")),
              WriteResult::ok);
    // Without a note nothing enters the record.
    ASSERT_EQ(store.markSubmitting(sellerA, "4", t0 + 10), WriteResult::ok);

    EXPECT_EQ(recordText(store), (std::vector<std::string>{
                                     sellerB + " 2 b 9 good [B] guard unconfirmed [] -",
                                     sellerA + " 3 z 8 unknown [] hand rated [] 8",
                                     sellerA + " 3 b 7 bad [b] batch notTaken [] 8",
                                     sellerA + " 2 b 5 good [g] guard rated [] 6",
                                     sellerA + " 1 b 3 good [a] batch rated [] 4",
                                     sellerA + " 1 b 1 good [a] batch refused [忙] 2",
                                 }));
    EXPECT_EQ(store.load(sellerA).guardTried, std::set<std::string>{"2"});
    EXPECT_EQ(store.load(sellerB).guardTried, std::set<std::string>{"2"});
}

TEST(RatingRecord, AnExclusionIsKeptPerSellerUntilUndone) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        OrderStore store(path, t0);
        ASSERT_EQ(store.setExcluded(sellerA, {"AB1", "2", "3"}, true, t0), WriteResult::ok);
        // Twice is still once.
        ASSERT_EQ(store.setExcluded(sellerA, {"2"}, true, t0 + 1), WriteResult::ok);
        ASSERT_EQ(store.setExcluded(sellerB, {"9"}, true, t0), WriteResult::ok);
    }
    OrderStore store(path, t0 + 10);
    EXPECT_EQ(store.load(sellerA).excluded, (std::set<std::string>{"2", "3", "AB1"}));
    // Undone as the lists match numbers, case ignored; an order not excluded is no matter.
    ASSERT_EQ(store.setExcluded(sellerA, {"ab1", "3", "77"}, false, t0 + 11), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).excluded, std::set<std::string>{"2"});
    EXPECT_EQ(store.load(sellerB).excluded, std::set<std::string>{"9"});
    // An exclusion outlives its order leaving both lists: it may come back in the other one.
    ASSERT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"2", "x"}}, t0), WriteResult::ok);
    ASSERT_EQ(store.completeRun(sellerA, StoredList::bothUnrated, {}, t0 + 12), WriteResult::ok);
    EXPECT_EQ(store.load(sellerA).excluded, std::set<std::string>{"2"});
    EXPECT_EQ(store.setExcluded("not a seller", {"1"}, true, t0), WriteResult::failed);
}

TEST(RatingRecord, EachDealTimeKeepsWhenItWasRead) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    ASSERT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1", "x"}, {"2", "y"}}, t0),
              WriteResult::ok);
    ASSERT_EQ(store.setDealTime(sellerA, StoredList::bothUnrated, "1", "2025-12-01 00:00:00", 1.0, t0 + 5),
              WriteResult::ok);
    // Read again later: the later time.
    ASSERT_EQ(
        store.setDealTime(sellerA, StoredList::bothUnrated, "1", "2025-12-01 00:00:00", 1.0, t0 + 90000),
        WriteResult::ok);
    const StoredSeller stored = store.load(sellerA);
    ASSERT_EQ(stored.bothUnrated.orders.size(), 2U);
    EXPECT_EQ(stored.bothUnrated.orders[0].dealTimeReadAt, t0 + 90000);
    EXPECT_FALSE(stored.bothUnrated.orders[1].dealTimeReadAt.has_value());
}
