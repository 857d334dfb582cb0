// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/orderstore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quelbrin {

namespace {

// One prepared statement; finalized however the caller leaves.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int prepareCode() const { return rc_; }
    Statement& bind(int at, const std::string& text) {
        sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int at, std::int64_t value) {
        sqlite3_bind_int64(stmt_, at, value);
        return *this;
    }
    Statement& bind(int at, std::optional<double> value) {
        if (value)
            sqlite3_bind_double(stmt_, at, *value);
        else
            sqlite3_bind_null(stmt_, at);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok() ? sqlite3_step(stmt_) : rc_; }
    // Runs a statement that returns no rows and readies it for another use.
    int run() {
        const int rc = step();
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return rc == SQLITE_ROW ? SQLITE_DONE : rc;
    }
    std::string text(int column) const {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return chars ? std::string(chars, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool isNoRoom(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

// One step per schema version: step n turns a version n-1 file into version n.
constexpr const char* migrationSteps[] = {
    // 1: orders with their deal times, and a little about the program itself.
    "CREATE TABLE orders("
    " seller TEXT NOT NULL, list INTEGER NOT NULL, number TEXT NOT NULL COLLATE NOCASE,"
    " buyer TEXT NOT NULL DEFAULT '', deal_text TEXT NOT NULL DEFAULT '', deal_value REAL,"
    " first_seen INTEGER NOT NULL, PRIMARY KEY(seller, list, number));"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 2: what complete runs saw, and the last-day notices given.
    "ALTER TABLE orders ADD COLUMN last_listed INTEGER;"
    "CREATE TABLE list_runs(seller TEXT NOT NULL, list INTEGER NOT NULL, last_complete INTEGER NOT NULL,"
    " PRIMARY KEY(seller, list));"
    "CREATE TABLE notices_given(seller TEXT NOT NULL, number TEXT NOT NULL COLLATE NOCASE,"
    " given INTEGER NOT NULL, PRIMARY KEY(seller, number));",
};
static_assert(std::size(migrationSteps) == OrderStore::schemaVersion);

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// Makes the folder and every missing parent, each new one with mode 0700.
bool makeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The store's own folder is the owner's alone; what the owner chose for himself stays.
bool makeFolder(const std::string& folder) {
    struct stat info {};
    if (!makeFolders(folder) || ::stat(folder.c_str(), &info) != 0)
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(folder.c_str(), info.st_mode & 0700) == 0;
}

// Judged with the rights the process really acts with, as the writes will be.
bool canWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A path as the path of an SQLite "file:" address: '?' and '#' would end it, '%' would escape.
std::string uriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%')
            out += "%25";
        else if (c == '?')
            out += "%3f";
        else if (c == '#')
            out += "%23";
        else
            out += c;
    }
    return out;
}

std::string timeSuffix(std::int64_t now) {
    const auto seconds = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Renames path (and its journal files) aside; the new name, or empty when it could not be moved.
std::string setAside(const std::string& path, std::int64_t now) {
    const std::string base = path + ".unusable-" + timeSuffix(now);
    std::string target = base;
    for (int n = 2; exists(target); ++n)
        target = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return {};
    for (const char* companion : {"-wal", "-shm"})
        if (exists(path + companion))
            std::rename((path + companion).c_str(), (target + companion).c_str());
    return target;
}

enum class Verdict { sound, unusable, newer, notWritable };

// The list a stored list number names; none for a number this version does not know.
StoredListContents* listNamed(StoredSeller& seller, std::int64_t list) {
    if (list == static_cast<int>(StoredList::bothUnrated))
        return &seller.bothUnrated;
    if (list == static_cast<int>(StoredList::buyerRated))
        return &seller.buyerRated;
    return nullptr;
}

} // namespace

bool isSellerId(const std::string& text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

OrderStore::OrderStore(const std::string& path, std::int64_t now) : path_(path) {
    if (!makeFolder(folderOf(path_))) {
        openInMemory(false);
        return;
    }
    if (exists(path_)) {
        Verdict verdict = Verdict::sound;
        if (!openFile()) {
            verdict =
                !canWrite(path_) || !canWrite(folderOf(path_)) ? Verdict::notWritable : Verdict::unusable;
        } else {
            Statement check(db_, "PRAGMA quick_check");
            const int rc = check.step();
            if (rc != SQLITE_ROW || check.text(0) != "ok") {
                // A file another program holds busy is sound; it only cannot be written now.
                verdict = (rc & 0xff) == SQLITE_BUSY || (isNoRoom(rc) && !canWrite(folderOf(path_)))
                              ? Verdict::notWritable
                              : Verdict::unusable;
            } else {
                Statement version(db_, "PRAGMA user_version");
                if (version.step() == SQLITE_ROW && version.integer(0) > schemaVersion)
                    verdict = Verdict::newer;
            }
        }
        if (verdict == Verdict::sound) {
            if (prepareSchema())
                return;
            verdict =
                (sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY || !canWrite(folderOf(path_)) || !canWrite(path_)
                    ? Verdict::notWritable
                    : Verdict::unusable;
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (verdict == Verdict::notWritable) {
            openInMemory(true);
            return;
        }
        setAsidePath_ = setAside(path_, now);
        if (setAsidePath_.empty()) {
            openInMemory(false);
            return;
        }
        opening_ = verdict == Verdict::newer ? StoreOpening::newerSetAside : StoreOpening::setAside;
    } else {
        opening_ = StoreOpening::created;
    }
    if (openFile() && ::chmod(path_.c_str(), 0600) == 0 && prepareSchema())
        return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    openInMemory(false);
}

OrderStore::~OrderStore() {
    sqlite3_close_v2(db_);
}

bool OrderStore::openFile() {
    // The file is created here if missing, so its mode can be set before anything is written.
    const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
    // Pages are read at start and rarely again: a small cache (256 KiB, not 2 MiB) is enough.
    sqlite3_exec(db_, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    return true;
}

void OrderStore::openInMemory(bool copyFromFile) {
    const std::string keepSetAside = setAsidePath_;
    inMemory_ = true;
    opening_ = StoreOpening::inMemory;
    sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (copyFromFile) {
        // What the file already holds still shows; the file itself is left as it is.
        sqlite3* source = nullptr;
        const std::string uri = "file:" + uriPath(path_) + "?immutable=1";
        if (sqlite3_open_v2(uri.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
            SQLITE_OK) {
            Statement version(source, "PRAGMA user_version");
            if (version.step() == SQLITE_ROW && version.integer(0) <= schemaVersion) {
                if (sqlite3_backup* copy = sqlite3_backup_init(db_, "main", source, "main")) {
                    sqlite3_backup_step(copy, -1);
                    sqlite3_backup_finish(copy);
                }
            }
        }
        sqlite3_close_v2(source);
    }
    if (!prepareSchema()) {
        // A copy that would not migrate: start empty.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        prepareSchema();
    }
    setAsidePath_ = keepSetAside;
}

bool OrderStore::prepareSchema() {
    if (!inMemory_) {
        // A kill loses at most the transaction in flight; NORMAL syncs at checkpoints, which is
        // enough for that (only a power cut could lose the last commits).
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        if (wal.step() != SQLITE_ROW || wal.text(0) != "wal")
            return false;
        if (!exec(db_, "PRAGMA synchronous=NORMAL"))
            return false;
    }
    Statement versionQuery(db_, "PRAGMA user_version");
    if (versionQuery.step() != SQLITE_ROW)
        return false;
    const auto version = static_cast<int>(versionQuery.integer(0));
    if (version == schemaVersion)
        return true;
    if (version > schemaVersion || version < 0)
        return false;
    if (!exec(db_, "BEGIN IMMEDIATE"))
        return false;
    for (int step = version; step < schemaVersion; ++step) {
        if (!exec(db_, migrationSteps[step])) {
            exec(db_, "ROLLBACK");
            return false;
        }
    }
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(schemaVersion);
    if (!exec(db_, setVersion.c_str()) || !exec(db_, "COMMIT")) {
        exec(db_, "ROLLBACK");
        return false;
    }
    return true;
}

template <typename Body> WriteResult OrderStore::inTransaction(Body body) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return isNoRoom(sqlite3_extended_errcode(db_)) ? WriteResult::noRoom : WriteResult::failed;
    const int rc = body();
    if (rc == SQLITE_DONE && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return WriteResult::ok;
    const int code = rc == SQLITE_DONE ? sqlite3_extended_errcode(db_) : rc;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return isNoRoom(code) ? WriteResult::noRoom : WriteResult::failed;
}

WriteResult OrderStore::addListedOrders(const std::string& seller, StoredList list,
                                        const std::vector<ListedOrder>& orders, std::int64_t now) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement upsert(
            db_, "INSERT INTO orders(seller, list, number, buyer, first_seen) VALUES(?1, ?2, ?3, ?4, ?5)"
                 " ON CONFLICT(seller, list, number) DO UPDATE SET buyer = excluded.buyer");
        for (const ListedOrder& order : orders) {
            upsert.bind(1, seller).bind(2, std::int64_t{static_cast<int>(list)}).bind(3, order.number);
            if (const int rc = upsert.bind(4, order.buyer).bind(5, now).run(); rc != SQLITE_DONE)
                return rc;
        }
        return SQLITE_DONE;
    });
}

WriteResult OrderStore::setDealTime(const std::string& seller, StoredList list, const std::string& number,
                                    const std::string& text, std::optional<double> value) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement update(db_, "UPDATE orders SET deal_text = ?4, deal_value = ?5"
                              " WHERE seller = ?1 AND list = ?2 AND number = ?3");
        return update.bind(1, seller)
            .bind(2, std::int64_t{static_cast<int>(list)})
            .bind(3, number)
            .bind(4, text)
            .bind(5, value)
            .run();
    });
}

WriteResult OrderStore::removeOrder(const std::string& seller, StoredList list, const std::string& number) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement remove(db_, "DELETE FROM orders WHERE seller = ?1 AND list = ?2 AND number = ?3");
        return remove.bind(1, seller).bind(2, std::int64_t{static_cast<int>(list)}).bind(3, number).run();
    });
}

WriteResult OrderStore::completeRun(const std::string& seller, StoredList list,
                                    const std::vector<std::string>& listed, std::int64_t now) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    const auto listId = std::int64_t{static_cast<int>(list)};
    return inTransaction([&] {
        if (!exec(db_, "CREATE TEMP TABLE IF NOT EXISTS run_listed(number TEXT PRIMARY KEY COLLATE NOCASE);"
                       "DELETE FROM temp.run_listed;"))
            return sqlite3_extended_errcode(db_);
        Statement add(db_, "INSERT OR IGNORE INTO temp.run_listed(number) VALUES(?1)");
        for (const std::string& number : listed)
            if (const int rc = add.bind(1, number).run(); rc != SQLITE_DONE)
                return rc;
        Statement drop(db_, "DELETE FROM orders WHERE seller = ?1 AND list = ?2"
                            " AND number NOT IN (SELECT number FROM temp.run_listed)");
        if (const int rc = drop.bind(1, seller).bind(2, listId).run(); rc != SQLITE_DONE)
            return rc;
        Statement mark(db_, "UPDATE orders SET last_listed = ?3 WHERE seller = ?1 AND list = ?2");
        if (const int rc = mark.bind(1, seller).bind(2, listId).bind(3, now).run(); rc != SQLITE_DONE)
            return rc;
        Statement run(db_, "INSERT INTO list_runs(seller, list, last_complete) VALUES(?1, ?2, ?3)"
                           " ON CONFLICT(seller, list) DO UPDATE SET last_complete = excluded.last_complete");
        return run.bind(1, seller).bind(2, listId).bind(3, now).run();
    });
}

WriteResult OrderStore::addNoticesGiven(const std::string& seller, const std::vector<std::string>& orders,
                                        std::int64_t now) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement add(db_, "INSERT OR IGNORE INTO notices_given(seller, number, given) VALUES(?1, ?2, ?3)");
        for (const std::string& number : orders)
            if (const int rc = add.bind(1, seller).bind(2, number).bind(3, now).run(); rc != SQLITE_DONE)
                return rc;
        return SQLITE_DONE;
    });
}

WriteResult OrderStore::setLastSeller(const std::string& seller) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement set(db_, "INSERT INTO meta(key, value) VALUES('last_seller', ?1)"
                           " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        return set.bind(1, seller).run();
    });
}

std::string OrderStore::lastSeller() {
    Statement query(db_, "SELECT value FROM meta WHERE key = 'last_seller'");
    return query.step() == SQLITE_ROW ? query.text(0) : std::string();
}

StoredSeller OrderStore::load(const std::string& seller) {
    StoredSeller stored;
    stored.sellerId = seller;
    if (!isSellerId(seller))
        return stored;
    Statement orders(db_, "SELECT list, number, buyer, deal_text, deal_value, first_seen, last_listed"
                          " FROM orders WHERE seller = ?1 ORDER BY first_seen, rowid");
    orders.bind(1, seller);
    while (orders.step() == SQLITE_ROW) {
        StoredListContents* list = listNamed(stored, orders.integer(0));
        if (list == nullptr)
            continue;
        StoredOrder order;
        order.number = orders.text(1);
        order.buyer = orders.text(2);
        order.dealTimeText = orders.text(3);
        if (!orders.isNull(4))
            order.dealTime = orders.real(4);
        order.firstSeen = orders.integer(5);
        if (!orders.isNull(6))
            order.lastListed = orders.integer(6);
        list->orders.push_back(std::move(order));
    }
    Statement runs(db_, "SELECT list, last_complete FROM list_runs WHERE seller = ?1");
    runs.bind(1, seller);
    while (runs.step() == SQLITE_ROW) {
        if (StoredListContents* list = listNamed(stored, runs.integer(0)))
            list->lastCompleteRun = runs.integer(1);
    }
    Statement notices(db_, "SELECT number FROM notices_given WHERE seller = ?1");
    notices.bind(1, seller);
    while (notices.step() == SQLITE_ROW)
        stored.noticesGiven.insert(notices.text(0));
    return stored;
}

} // namespace quelbrin
