// SPDX-License-Identifier: GPL-3.0-or-later
// The log of what the program did: every kind kept as written, newest first, across reopening;
// bounded by age and by count; brought into a file an older version left; gone with its shop.
#include "store/orderstore.h"
#include "storefiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quelbrin;
using quelbrin::testing::TempFolder;

namespace {

constexpr std::int64_t t0 = 1765600000;
constexpr std::int64_t day = 24 * 3600;
const std::string sellerA = "2200001111";
const std::string sellerB = "2200002222";

bool runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::vector<std::string> outcomes(OrderStore& store) {
    std::vector<std::string> out;
    for (const RunLine& line : store.runLog())
        out.push_back(line.outcome);
    return out;
}

} // namespace

TEST(RunLog, EveryKindIsKeptAsWrittenNewestFirstAcrossReopening) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    const std::vector<RunLine> written = {
        {t0, sellerA, "店铺甲", RunKind::scheduled, "已获取双方未评订单3笔"},
        {t0 + 1, sellerB, "店铺乙", RunKind::now, "店铺“店铺乙”登录已失效，请重新登录"},
        {t0 + 2, sellerA, "店铺甲", RunKind::button, "a"},
        {t0 + 3, sellerA, "店铺甲", RunKind::batch, "批量评价已完成（已评2单）"},
        {t0 + 4, sellerA, "店铺甲", RunKind::guard, "b"},
        {t0 + 5, sellerB, "", RunKind::lapse, "c"},
        {t0 + 6, "", "", RunKind::store, "无法保存：磁盘已满"},
        {t0 + 7, sellerA, "店铺甲", RunKind::notice, "d\ttab\nline"},
    };
    {
        OrderStore store(path, t0);
        for (const RunLine& line : written)
            ASSERT_EQ(store.addRunLine(line), WriteResult::ok);
    }
    OrderStore reopened(path, t0 + 10);
    ASSERT_EQ(reopened.opening(), StoreOpening::opened);
    const std::vector<RunLine> read = reopened.runLog();
    EXPECT_EQ(read, std::vector<RunLine>(written.rbegin(), written.rend()));
}

TEST(RunLog, LinesOfTheSameSecondComeNewestWrittenFirst) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    for (const char* outcome : {"first", "second", "third"})
        ASSERT_EQ(store.addRunLine({t0, sellerA, "", RunKind::scheduled, outcome}), WriteResult::ok);
    EXPECT_EQ(outcomes(store), (std::vector<std::string>{"third", "second", "first"}));
}

TEST(RunLog, PruningKeepsTheNewestWithinAgeAndCount) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> ages; // days before the last line, oldest first
        RunLogBounds bounds;
        std::vector<std::string> kept; // newest first
    };
    const std::vector<Case> cases = {
        {"older than the age goes, the age itself stays", {91, 90, 3}, {90 * day, 100}, {"0", "1", "2"}},
        {"beyond the count the oldest go", {5, 4, 3, 2}, {90 * day, 2}, {"0", "1"}},
        {"both at once", {200, 4, 3, 2}, {90 * day, 3}, {"0", "1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder home;
        OrderStore store(home / "orders.sqlite3", t0);
        // Each line names how many lines came after it; the last is written at t0.
        const std::int64_t count = static_cast<std::int64_t>(c.ages.size()) + 1;
        std::int64_t left = count - 1;
        for (const std::int64_t age : c.ages)
            ASSERT_EQ(
                store.addRunLine({t0 - age * day, sellerA, "", RunKind::scheduled, std::to_string(left--)},
                                 RunLogBounds{100000 * day, 1000}),
                WriteResult::ok);
        ASSERT_EQ(store.addRunLine({t0, sellerA, "", RunKind::scheduled, "0"}, c.bounds), WriteResult::ok);
        EXPECT_EQ(outcomes(store), c.kept);
    }
}

TEST(RunLog, TheDefaultBoundsHoldTwentyThousandLinesOfNinetyDays) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    { OrderStore store(path, t0); }
    // 20,005 recent lines and one too old, written behind the store's back.
    ASSERT_TRUE(runSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20005)"
                             " INSERT INTO run_log(at, seller, kind, outcome) SELECT " +
                                 std::to_string(t0 - day) + ", '" + sellerA +
                                 "', 'scheduled', 'old' || i FROM n;"
                                 "INSERT INTO run_log(at, seller, kind, outcome) VALUES(" +
                                 std::to_string(t0 - 91 * day) + ", '" + sellerA +
                                 "', 'scheduled', 'ancient');"));
    OrderStore store(path, t0);
    ASSERT_EQ(store.pruneRunLog(t0), WriteResult::ok);
    std::vector<std::string> kept = outcomes(store);
    ASSERT_EQ(kept.size(), 20000U);
    EXPECT_EQ(kept.front(), "old20005");
    EXPECT_EQ(kept.back(), "old6");
    ASSERT_EQ(store.addRunLine({t0, sellerA, "", RunKind::button, "new"}), WriteResult::ok);
    kept = outcomes(store);
    ASSERT_EQ(kept.size(), 20000U);
    EXPECT_EQ(kept.front(), "new");
    EXPECT_EQ(kept.back(), "old7");
}

TEST(RunLog, AVersionFourFileGainsTheLogAndKeepsItsOrders) {
    const TempFolder home;
    const std::string path = home / "orders.sqlite3";
    {
        OrderStore store(path, t0);
        ASSERT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"7001", "buyer"}}, t0),
                  WriteResult::ok);
    }
    // As the version before the log left it.
    ASSERT_TRUE(runSql(path, "DROP TABLE run_log; PRAGMA user_version=4;"));
    OrderStore store(path, t0);
    ASSERT_EQ(store.opening(), StoreOpening::opened);
    EXPECT_EQ(store.load(sellerA).bothUnrated.orders.size(), 1U);
    ASSERT_EQ(store.addRunLine({t0, sellerA, "", RunKind::batch, "done"}), WriteResult::ok);
    EXPECT_EQ(outcomes(store), std::vector<std::string>{"done"});
}

TEST(RunLog, ARemovedShopsLinesGoWithItAndNoOtherLine) {
    const TempFolder home;
    OrderStore store(home / "orders.sqlite3", t0);
    ASSERT_EQ(store.addRunLine({t0, sellerA, "a", RunKind::scheduled, "of A"}), WriteResult::ok);
    ASSERT_EQ(store.addRunLine({t0 + 1, sellerB, "b", RunKind::scheduled, "of B"}), WriteResult::ok);
    ASSERT_EQ(store.addRunLine({t0 + 2, "", "", RunKind::store, "of none"}), WriteResult::ok);
    ASSERT_EQ(store.forgetSeller(sellerA), WriteResult::ok);
    EXPECT_EQ(outcomes(store), (std::vector<std::string>{"of none", "of B"}));
}
