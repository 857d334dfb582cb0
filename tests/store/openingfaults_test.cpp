// SPDX-License-Identifier: GPL-3.0-or-later
// What opening the store does with each fault it can meet: only a file SQLite itself finds damaged
// is set aside; a busy, read-only, newer, full or unopenable one is left byte for byte as it was,
// the run goes on in memory with what the file held, and the status says which it was.
#include "flow/orderkeeper.h"
#include "store/orderstore.h"
#include "storefiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>

using namespace quelbrin;
using quelbrin::testing::fileBytes;
using quelbrin::testing::FolderPermissionsBind;
using quelbrin::testing::TempFolder;
using quelbrin::testing::writeBytes;

namespace {

constexpr std::int64_t t0 = 1765600000; // 2025-12-13 04:26:40 UTC
const std::string sellerA = "2200001111";

bool runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Orders the file alone holds, its -wal ignored.
int ordersIgnoringTheWal(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                    nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM orders", -1, &count, nullptr);
    const int orders =
        count != nullptr && sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return orders;
}

void storeTwoOrders(const std::string& path) {
    OrderStore store(path, t0);
    store.addListedOrders(sellerA, StoredList::bothUnrated, {{"1001", "b1"}, {"1002", "b2"}}, t0);
    store.setLastSeller(sellerA);
}

// Every file the store is made of, as bytes (or what stands there instead).
std::map<std::string, std::string> snapshot(const std::string& path) {
    std::map<std::string, std::string> files;
    for (const char* suffix : {"", "-wal"}) {
        const std::string name = path + suffix;
        files[suffix] = std::filesystem::is_directory(name)      ? "<folder>"
                        : std::filesystem::is_regular_file(name) ? fileBytes(name)
                                                                 : "<none>";
    }
    return files;
}

// Lives while the store opens; ends the fault.
using Held = std::shared_ptr<void>;

template <typename Release> Held holding(Release release) {
    return {nullptr, [release](void*) mutable { release(); }};
}

// Writes beyond a few hundred bytes fail as on a full disk, for this process, while it lives.
Held fullDisk() {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
    const rlimit small{512, saved.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return holding([saved, previous] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    });
}

void damagePages(const std::string& path) {
    {
        OrderStore store(path, t0);
        std::vector<ListedOrder> many;
        many.reserve(2000);
        for (int i = 0; i < 2000; ++i)
            many.push_back({std::to_string(100000 + i), std::string(40, 'n')});
        store.addListedOrders(sellerA, StoredList::bothUnrated, many, t0);
    }
    // The header stays sound; the pages behind it do not.
    std::string bytes = fileBytes(path);
    for (std::size_t at = 4096 + 100; at + 64 < bytes.size(); at += 4096)
        bytes.replace(at, 64, std::string(64, '\x5a'));
    writeBytes(path, bytes);
}

struct Fault {
    const char* name;
    // Leaves at path what the fault leaves there; what it returns is held while the store opens.
    std::function<Held(const std::string& path)> make;
    StoreOpening expected;
    bool setAside;
    const char* status; // {aside} stands for where the file was set aside
    std::size_t ordersShown;
    StoreOpening nextStart; // once the fault has passed
};

class OpeningFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(OpeningFaults, OnlyDamageSetsTheFileAsideAnythingElseLeavesItAsItWas) {
    const Fault& fault = GetParam();
    const TempFolder home;
    std::filesystem::create_directories(home / "data");
    const std::string path = home / "data/orders.sqlite3";
    const std::string aside = path + ".unusable-20251213-042640";
    {
        const Held held = fault.make(path);
        const auto before = snapshot(path);
        {
            OrderStore store(path, t0);
            EXPECT_EQ(store.opening(), fault.expected);
            std::string status = fault.status;
            if (const auto at = status.find("{aside}"); at != std::string::npos)
                status.replace(at, 7, aside);
            EXPECT_EQ(storeOpeningText(store.opened()), status);
            EXPECT_EQ(store.setAsidePath(), fault.setAside ? aside : std::string());
            EXPECT_EQ(store.load(sellerA).bothUnrated.orders.size(), fault.ordersShown);
            // The run goes on, with or without the file.
            EXPECT_EQ(store.addListedOrders(sellerA, StoredList::bothUnrated, {{"9001", "n"}}, t0 + 1),
                      WriteResult::ok);
            EXPECT_EQ(store.load(sellerA).bothUnrated.orders.size(), fault.ordersShown + 1);
        }
        if (fault.setAside) {
            EXPECT_TRUE(fileBytes(aside) == before.at("")) << "the file set aside is not as it was";
        } else {
            const auto after = snapshot(path);
            for (const auto& [k, v] : after)
                EXPECT_TRUE(v == before.at(k)) << k << " " << v.size() << " " << before.at(k).size() << " "
                                               << v.substr(0, 8) << " " << before.at(k).substr(0, 8);
            EXPECT_FALSE(std::filesystem::exists(aside));
        }
    }
    OrderStore next(path, t0 + 2);
    EXPECT_EQ(next.opening(), fault.nextStart);
}

INSTANTIATE_TEST_SUITE_P(
    OrderStore, OpeningFaults,
    ::testing::Values(
        Fault{"HeldForWritingByAnotherConnection",
              [](const std::string& path) {
                  storeTwoOrders(path);
                  sqlite3* other = nullptr;
                  sqlite3_open(path.c_str(), &other);
                  sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO meta VALUES('other', 'program');",
                               nullptr, nullptr, nullptr);
                  return holding([other] {
                      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                      sqlite3_close(other);
                  });
              },
              StoreOpening::inMemory, false, "订单存档正被另一个程序使用，本次取到的订单只留在内存中", 2,
              StoreOpening::opened},
        Fault{"ReadOnlyFolderAfterAKill",
              [](const std::string& path) {
                  // What a kill leaves: the orders in the -wal beside the file, its -shm too.
                  const std::string live = path + ".live";
                  {
                      OrderStore store(live, t0);
                      store.addListedOrders(sellerA, StoredList::bothUnrated,
                                            {{"1001", "b1"}, {"1002", "b2"}}, t0);
                      for (const char* suffix : {"", "-wal", "-shm"})
                          std::filesystem::copy_file(live + suffix, path + suffix);
                  }
                  // Read as it stands, without its -wal, the file holds no order at all.
                  EXPECT_EQ(ordersIgnoringTheWal(path), 0);
                  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
                  std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
                  auto bind = std::make_shared<FolderPermissionsBind>();
                  return holding([bind, folder]() mutable {
                      bind.reset();
                      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                  });
              },
              StoreOpening::inMemory, false, "订单存档无法写入，本次取到的订单只留在内存中", 2,
              StoreOpening::opened},
        Fault{"NewerVersion",
              [](const std::string& path) {
                  storeTwoOrders(path);
                  runSql(path, "CREATE TABLE later(x); PRAGMA user_version=" +
                                   std::to_string(OrderStore::schemaVersion + 1));
                  return Held();
              },
              StoreOpening::newer, false, "订单存档来自更新的版本，本次不写入", 2, StoreOpening::newer},
        Fault{"NewerVersionWithTablesOfItsOwn",
              [](const std::string& path) {
                  runSql(path,
                         "CREATE TABLE orders(id INTEGER PRIMARY KEY, shop TEXT); PRAGMA user_version=" +
                             std::to_string(OrderStore::schemaVersion + 1));
                  return Held();
              },
              StoreOpening::newer, false, "订单存档来自更新的版本，本次不写入", 0, StoreOpening::newer},
        Fault{"OlderFileOnAFullDisk",
              [](const std::string& path) {
                  // A first-version file, which must be migrated before it can be written.
                  runSql(path,
                         "CREATE TABLE orders(seller TEXT NOT NULL, list INTEGER NOT NULL,"
                         " number TEXT NOT NULL COLLATE NOCASE, buyer TEXT NOT NULL DEFAULT '',"
                         " deal_text TEXT NOT NULL DEFAULT '', deal_value REAL, first_seen INTEGER NOT NULL,"
                         " PRIMARY KEY(seller, list, number));"
                         "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                         "INSERT INTO orders VALUES('2200001111', 1, '7001', 'old', '', NULL, 1765000000);"
                         "PRAGMA user_version=1;");
                  return fullDisk();
              },
              StoreOpening::inMemory, false, "订单存档所在磁盘已满，本次取到的订单只留在内存中", 1,
              StoreOpening::opened},
        Fault{"SomethingElseInItsPlace",
              [](const std::string& path) {
                  std::filesystem::create_directories(path + "/inside");
                  return Held();
              },
              StoreOpening::inMemory, false, "订单存档无法打开，本次取到的订单只留在内存中", 0,
              StoreOpening::inMemory},
        Fault{"NotADatabase",
              [](const std::string& path) {
                  writeBytes(path, std::string(8192, 'x') + "not a store");
                  return Held();
              },
              StoreOpening::setAside, true, "订单存档已损坏，已改名为{aside}，已新建存档", 0,
              StoreOpening::opened},
        Fault{"DamagedPages",
              [](const std::string& path) {
                  damagePages(path);
                  return Held();
              },
              StoreOpening::setAside, true, "订单存档已损坏，已改名为{aside}，已新建存档", 0,
              StoreOpening::opened},
        Fault{"NotADatabaseOnAFullDisk",
              [](const std::string& path) {
                  writeBytes(path, std::string(8192, 'x') + "not a store");
                  return fullDisk();
              },
              StoreOpening::inMemory, true,
              "订单存档已损坏，已改名为{aside}；订单存档所在磁盘已满，本次取到的订单只留在内存中", 0,
              StoreOpening::opened},
        // Reading it needs room for its -shm: no verdict of damage can be had, so it stays.
        Fault{"DamagedPagesOnAFullDisk",
              [](const std::string& path) {
                  damagePages(path);
                  return fullDisk();
              },
              StoreOpening::inMemory, false, "订单存档所在磁盘已满，本次取到的订单只留在内存中", 0,
              StoreOpening::setAside}),
    [](const ::testing::TestParamInfo<Fault>& param) { return std::string(param.param.name); });

} // namespace
