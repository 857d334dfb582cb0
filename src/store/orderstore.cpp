// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/orderstore.h"

#include "store/sqliteuri.h"

#include <sqlite3.h>

#include <algorithm>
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

// SQLITE_OK, or the code of what failed.
int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

bool exec(sqlite3* db, const char* sql) {
    return execute(db, sql) == SQLITE_OK;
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
    // 3: the ratings the program submitted, each "submitting" until the marketplace's answer or a
    // page read settles it, so that none is ever submitted twice, not even across a restart.
    "CREATE TABLE ratings(seller TEXT NOT NULL, number TEXT NOT NULL COLLATE NOCASE,"
    " state TEXT NOT NULL CHECK(state IN ('submitting', 'rated', 'refused')),"
    " submitted INTEGER NOT NULL, settled INTEGER, PRIMARY KEY(seller, number));",
    // 4: when each deal time was read, the orders kept from the last-day guard, and the record of
    // every rating the program made or saw confirmed (each attempt its own entry, never pruned).
    "ALTER TABLE orders ADD COLUMN deal_read INTEGER;"
    "CREATE TABLE excluded(seller TEXT NOT NULL, number TEXT NOT NULL COLLATE NOCASE,"
    " since INTEGER NOT NULL, PRIMARY KEY(seller, number));"
    "CREATE TABLE rating_record(id INTEGER PRIMARY KEY AUTOINCREMENT, seller TEXT NOT NULL,"
    " shop TEXT NOT NULL DEFAULT '', number TEXT NOT NULL COLLATE NOCASE, buyer TEXT NOT NULL DEFAULT '',"
    " made INTEGER NOT NULL, grade TEXT NOT NULL CHECK(grade IN ('good', 'neutral', 'bad', 'unknown')),"
    " words TEXT NOT NULL DEFAULT '', way TEXT NOT NULL CHECK(way IN ('hand', 'batch', 'guard')),"
    " result TEXT NOT NULL CHECK(result IN ('rated', 'refused', 'unconfirmed', 'not_taken')),"
    " reason TEXT NOT NULL DEFAULT '', settled INTEGER);"
    "CREATE INDEX rating_record_order ON rating_record(seller, number);",
    // 5: the log of what the program did, bounded by age and by count.
    "CREATE TABLE run_log(id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL,"
    " seller TEXT NOT NULL DEFAULT '', shop TEXT NOT NULL DEFAULT '',"
    " kind TEXT NOT NULL CHECK(kind IN ('scheduled', 'now', 'button', 'batch', 'guard', 'lapse', 'store',"
    " 'notice')), outcome TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX run_log_at ON run_log(at);",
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

// SQLite's own verdict of damage is the only one that sets a file aside; every other failure
// (busy, locked, read-only, full, failing disk, out of memory) is of the moment.
StoreFault faultOf(int code, int systemErrno) {
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreFault::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFault::busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreFault::readOnly;
    case SQLITE_FULL:
        return StoreFault::diskFull;
    case SQLITE_CANTOPEN:
        return StoreFault::cannotOpen;
    case SQLITE_IOERR:
        // The shared memory beside a WAL file could not grow; a write stopped by a quota or a
        // file size limit (EFBIG) is reported as an I/O error too.
        return code == SQLITE_IOERR_SHMSIZE || systemErrno == ENOSPC || systemErrno == EFBIG ||
                       systemErrno == EDQUOT
                   ? StoreFault::diskFull
                   : StoreFault::diskError;
    default:
        return StoreFault::other;
    }
}

// The operating system's word for the last failure: SQLite's record of it, else the main file's.
int systemErrno(sqlite3* db) {
    int code = sqlite3_system_errno(db);
    if (code == 0 && db != nullptr)
        sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &code);
    return code;
}

// SQLITE_OK when the file is sound, SQLITE_CORRUPT when the check names damage, or the code of
// what stopped the check.
int quickCheck(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check");
    const int rc = check.step();
    if (rc == SQLITE_ROW)
        return check.text(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    return rc;
}

int readVersion(sqlite3* db, int& version) {
    Statement query(db, "PRAGMA user_version");
    const int rc = query.step();
    if (rc != SQLITE_ROW)
        return rc;
    version = static_cast<int>(query.integer(0));
    return SQLITE_OK;
}

bool copyFrom(const std::string& uri, sqlite3* db) {
    sqlite3* source = nullptr;
    bool copied = false;
    if (sqlite3_open_v2(uri.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        if (sqlite3_backup* copy = sqlite3_backup_init(db, "main", source, "main")) {
            copied = sqlite3_backup_step(copy, -1) == SQLITE_DONE;
            copied = sqlite3_backup_finish(copy) == SQLITE_OK && copied;
        }
    }
    sqlite3_close_v2(source);
    return copied;
}

// Copies what the file at path holds into db, the WAL a kill left included; nothing is written
// or made beside it. False when it could not be read whole.
bool copyFile(const std::string& path, sqlite3* db) {
    // Without a -wal the file itself holds everything, and is read as it stands. With one, it is
    // read as any reader would read it, through its -wal.
    const std::string uri =
        "file:" + sqliteUriPath(path) + (exists(path + "-wal") ? "?mode=ro" : "?immutable=1");
    return copyFrom(uri, db);
}

// Whether db has every table and column this version's schema has, so that its reads and
// writes work on it whatever a newer version added.
bool holdsThisVersionsTables(sqlite3* db) {
    sqlite3* ours = nullptr;
    bool holds =
        sqlite3_open_v2(":memory:", &ours, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    for (const char* step : migrationSteps)
        holds = holds && exec(ours, step);
    {
        Statement columns(ours,
                          "SELECT m.name, c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c"
                          " WHERE m.type = 'table'");
        while (holds && columns.step() == SQLITE_ROW) {
            Statement has(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
            holds = has.bind(1, columns.text(0)).bind(2, columns.text(1)).step() == SQLITE_ROW;
        }
    }
    sqlite3_close_v2(ours);
    return holds;
}

const char* gradeName(RatingGrade grade) {
    switch (grade) {
    case RatingGrade::good:
        return "good";
    case RatingGrade::neutral:
        return "neutral";
    case RatingGrade::bad:
        return "bad";
    case RatingGrade::unknown:
        break;
    }
    return "unknown";
}

RatingGrade gradeNamed(const std::string& name) {
    return name == "good"      ? RatingGrade::good
           : name == "neutral" ? RatingGrade::neutral
           : name == "bad"     ? RatingGrade::bad
                               : RatingGrade::unknown;
}

const char* wayName(RatingWay way) {
    switch (way) {
    case RatingWay::hand:
        return "hand";
    case RatingWay::guard:
        return "guard";
    case RatingWay::batch:
        break;
    }
    return "batch";
}

RatingWay wayNamed(const std::string& name) {
    return name == "hand" ? RatingWay::hand : name == "guard" ? RatingWay::guard : RatingWay::batch;
}

const char* resultName(RecordResult result) {
    switch (result) {
    case RecordResult::rated:
        return "rated";
    case RecordResult::refused:
        return "refused";
    case RecordResult::notTaken:
        return "not_taken";
    case RecordResult::unconfirmed:
        break;
    }
    return "unconfirmed";
}

RecordResult resultNamed(const std::string& name) {
    return name == "rated"       ? RecordResult::rated
           : name == "refused"   ? RecordResult::refused
           : name == "not_taken" ? RecordResult::notTaken
                                 : RecordResult::unconfirmed;
}

constexpr std::pair<RunKind, const char*> runKindNames[] = {
    {RunKind::scheduled, "scheduled"}, {RunKind::now, "now"},       {RunKind::button, "button"},
    {RunKind::batch, "batch"},         {RunKind::guard, "guard"},   {RunKind::lapse, "lapse"},
    {RunKind::store, "store"},         {RunKind::notice, "notice"},
};

const char* runKindName(RunKind kind) {
    for (const auto& [known, name] : runKindNames)
        if (known == kind)
            return name;
    return "scheduled";
}

std::optional<RunKind> runKindNamed(const std::string& name) {
    for (const auto& [kind, known] : runKindNames)
        if (name == known)
            return kind;
    return std::nullopt;
}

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
        openInMemory(false, StoreFault::readOnly);
        return;
    }
    const bool there = exists(path_);
    // A file the process may not write is only ever read, and none is made where it may not write.
    if (!canWrite(folderOf(path_)) || (there && !canWrite(path_))) {
        openInMemory(there, StoreFault::readOnly);
        return;
    }
    if (there) {
        const bool walThere = exists(path_ + "-wal");
        const int rc = openExisting();
        if (rc == SQLITE_OK)
            return;
        const StoreFault fault = faultOf(rc, systemErrno(db_));
        closeFile(walThere);
        if (fault != StoreFault::damaged) {
            // The file stays exactly as it is, to be tried again at the next start.
            openInMemory(true, fault);
            return;
        }
        opened_.setAsidePath = setAside(path_, now);
        if (opened_.setAsidePath.empty()) {
            openInMemory(false, StoreFault::damaged);
            return;
        }
        opened_.opening = StoreOpening::setAside;
    } else {
        opened_.opening = StoreOpening::created;
    }
    const int rc = startFresh();
    if (rc == SQLITE_OK)
        return;
    const StoreFault fault = faultOf(rc, systemErrno(db_));
    closeFile(false);
    openInMemory(false, fault);
}

OrderStore::~OrderStore() {
    sqlite3_close_v2(db_);
}

int OrderStore::openFile() {
    // The file is created here if missing, so its mode can be set before anything is written.
    const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    // Pages are read at start and rarely again: a small cache (256 KiB, not 2 MiB) is enough.
    sqlite3_exec(db_, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

int OrderStore::openExisting() {
    int rc = openFile();
    if (rc == SQLITE_OK)
        rc = quickCheck(db_);
    int version = 0;
    if (rc == SQLITE_OK)
        rc = readVersion(db_, version);
    if (rc == SQLITE_OK && version > schemaVersion)
        return SQLITE_READONLY; // not this version's to write: read into memory as it is
    return rc == SQLITE_OK ? prepareSchema() : rc;
}

int OrderStore::startFresh() {
    int rc = openFile();
    if (rc == SQLITE_OK && ::chmod(path_.c_str(), 0600) != 0)
        rc = SQLITE_PERM;
    return rc == SQLITE_OK ? prepareSchema() : rc;
}

void OrderStore::closeFile(bool keepWal) {
    // A file left for the next start is left as found: a WAL that was there (a kill's, or another
    // program's) is not folded into it. One that was not holds nothing committed and goes.
    if (keepWal)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    struct stat wal {};
    if (!keepWal && ::stat((path_ + "-wal").c_str(), &wal) == 0 && wal.st_size == 0)
        ::unlink((path_ + "-wal").c_str());
}

void OrderStore::openInMemory(bool copyFromFile, StoreFault fault) {
    inMemory_ = true;
    opened_.opening = StoreOpening::inMemory;
    opened_.fault = fault;
    sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // What the file holds still shows; the file itself is left as it is.
    int version = 0;
    if (copyFromFile && copyFile(path_, db_) && quickCheck(db_) == SQLITE_OK &&
        readVersion(db_, version) == SQLITE_OK) {
        if (version <= schemaVersion && prepareSchema() == SQLITE_OK)
            return;
        if (version > schemaVersion) {
            opened_.opening = StoreOpening::newer;
            opened_.fault = StoreFault::none;
            if (holdsThisVersionsTables(db_))
                return;
        }
    }
    if (copyFromFile) {
        // A copy this version cannot use: start empty.
        sqlite3_close_v2(db_);
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    prepareSchema();
}

int OrderStore::prepareSchema() {
    if (!inMemory_) {
        // A kill loses at most the transaction in flight; NORMAL syncs at checkpoints, which is
        // enough for that (only a power cut could lose the last commits).
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        if (const int rc = wal.step(); rc != SQLITE_ROW)
            return rc;
        if (wal.text(0) != "wal")
            return SQLITE_READONLY; // no WAL where the file is: nothing can be written safely
        if (const int rc = execute(db_, "PRAGMA synchronous=NORMAL"); rc != SQLITE_OK)
            return rc;
    }
    if (const int rc = execute(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return rc;
    int version = 0;
    int rc = readVersion(db_, version);
    if (rc == SQLITE_OK && (version > schemaVersion || version < 0))
        rc = SQLITE_ERROR;
    for (int step = version; rc == SQLITE_OK && step < schemaVersion; ++step)
        rc = execute(db_, migrationSteps[step]);
    if (rc == SQLITE_OK && version != schemaVersion) {
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(schemaVersion);
        rc = execute(db_, setVersion.c_str());
    }
    if (rc == SQLITE_OK)
        rc = execute(db_, "COMMIT");
    if (rc != SQLITE_OK)
        exec(db_, "ROLLBACK");
    return rc;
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
                                    const std::string& text, std::optional<double> value,
                                    std::int64_t readAt) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement update(db_, "UPDATE orders SET deal_text = ?4, deal_value = ?5, deal_read = ?6"
                              " WHERE seller = ?1 AND list = ?2 AND number = ?3");
        return update.bind(1, seller)
            .bind(2, std::int64_t{static_cast<int>(list)})
            .bind(3, number)
            .bind(4, text)
            .bind(5, value)
            .bind(6, readAt)
            .run();
    });
}

WriteResult OrderStore::removeOrder(const std::string& seller, StoredList list, const std::string& number) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement remove(db_, "DELETE FROM orders WHERE seller = ?1 AND list = ?2 AND number = ?3");
        if (const int rc =
                remove.bind(1, seller).bind(2, std::int64_t{static_cast<int>(list)}).bind(3, number).run();
            rc != SQLITE_DONE)
            return rc;
        return pruneNotices(seller);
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
        Statement settleRecord(
            db_, "UPDATE rating_record SET result = 'rated', settled = ?3"
                 " WHERE seller = ?1 AND result = 'unconfirmed'"
                 " AND number IN (SELECT number FROM ratings WHERE seller = ?1 AND state = 'submitting')"
                 " AND number NOT IN (SELECT number FROM temp.run_listed)"
                 " AND number NOT IN (SELECT number FROM orders WHERE seller = ?1 AND list <> ?2)");
        if (const int rc = settleRecord.bind(1, seller).bind(2, listId).bind(3, now).run(); rc != SQLITE_DONE)
            return rc;
        Statement settle(db_,
                         "UPDATE ratings SET state = 'rated', settled = ?3"
                         " WHERE seller = ?1 AND state = 'submitting'"
                         " AND number NOT IN (SELECT number FROM temp.run_listed)"
                         " AND number NOT IN (SELECT number FROM orders WHERE seller = ?1 AND list <> ?2)");
        if (const int rc = settle.bind(1, seller).bind(2, listId).bind(3, now).run(); rc != SQLITE_DONE)
            return rc;
        Statement run(db_, "INSERT INTO list_runs(seller, list, last_complete) VALUES(?1, ?2, ?3)"
                           " ON CONFLICT(seller, list) DO UPDATE SET last_complete = excluded.last_complete");
        if (const int rc = run.bind(1, seller).bind(2, listId).bind(3, now).run(); rc != SQLITE_DONE)
            return rc;
        return pruneNotices(seller);
    });
}

// The notices of orders no longer in either list go with them.
int OrderStore::pruneNotices(const std::string& seller) {
    Statement prune(db_, "DELETE FROM notices_given WHERE seller = ?1"
                         " AND number NOT IN (SELECT number FROM orders WHERE seller = ?1)");
    return prune.bind(1, seller).run();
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

WriteResult OrderStore::forgetSeller(const std::string& seller) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        // Every table kept per seller, so none is missed when one is added.
        std::vector<std::string> tables;
        Statement names(db_, "SELECT m.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c"
                             " WHERE m.type = 'table' AND c.name = 'seller'");
        while (names.step() == SQLITE_ROW)
            tables.push_back(names.text(0));
        for (const std::string& table : tables) {
            std::string quoted = "\"";
            for (const char c : table)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += '"';
            const std::string sql = "DELETE FROM " + quoted + " WHERE seller = ?1";
            Statement remove(db_, sql.c_str());
            if (const int rc = remove.bind(1, seller).run(); rc != SQLITE_DONE)
                return rc;
        }
        Statement last(db_, "DELETE FROM meta WHERE key = 'last_seller' AND value = ?1");
        return last.bind(1, seller).run();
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

int OrderStore::addToRecord(const std::string& seller, const std::string& number, const RatingNote& note,
                            std::int64_t made, RecordResult result, std::optional<std::int64_t> settled) {
    Statement add(db_,
                  "INSERT INTO rating_record(seller, shop, number, buyer, made, grade, words, way, result,"
                  " settled) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    add.bind(1, seller)
        .bind(2, note.shop)
        .bind(3, number)
        .bind(4, note.buyer)
        .bind(5, made)
        .bind(6, std::string(gradeName(note.grade)))
        .bind(7, note.words)
        .bind(8, std::string(wayName(note.way)))
        .bind(9, std::string(resultName(result)));
    if (settled)
        add.bind(10, *settled);
    return add.run();
}

WriteResult OrderStore::markSubmitting(const std::string& seller, const std::string& number, std::int64_t now,
                                       const std::optional<RatingNote>& note) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement mark(
            db_, "INSERT INTO ratings(seller, number, state, submitted) VALUES(?1, ?2, 'submitting', ?3)"
                 " ON CONFLICT(seller, number) DO UPDATE SET state = 'submitting',"
                 " submitted = excluded.submitted, settled = NULL");
        const int rc = mark.bind(1, seller).bind(2, number).bind(3, now).run();
        if (rc != SQLITE_DONE || !note)
            return rc;
        return addToRecord(seller, number, *note, now, RecordResult::unconfirmed, std::nullopt);
    });
}

WriteResult OrderStore::recordHandRating(const std::string& seller, const std::string& number,
                                         const RatingNote& note, std::int64_t now) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement untaken(db_, "UPDATE rating_record SET result = 'not_taken', settled = ?3"
                               " WHERE seller = ?1 AND number = ?2 AND result = 'unconfirmed'");
        if (const int rc = untaken.bind(1, seller).bind(2, number).bind(3, now).run(); rc != SQLITE_DONE)
            return rc;
        return addToRecord(seller, number, note, now, RecordResult::rated, now);
    });
}

WriteResult OrderStore::setExcluded(const std::string& seller, const std::vector<std::string>& numbers,
                                    bool excluded, std::int64_t now) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement change(db_, excluded
                                  ? "INSERT OR IGNORE INTO excluded(seller, number, since) VALUES(?1, ?2, ?3)"
                                  : "DELETE FROM excluded WHERE seller = ?1 AND number = ?2");
        for (const std::string& number : numbers) {
            change.bind(1, seller).bind(2, number);
            if (excluded)
                change.bind(3, now);
            if (const int rc = change.run(); rc != SQLITE_DONE)
                return rc;
        }
        return SQLITE_DONE;
    });
}

WriteResult OrderStore::settleRating(const std::string& seller, const std::string& number, RatingSettled how,
                                     std::int64_t now, const std::string& reason) {
    if (!isSellerId(seller))
        return WriteResult::failed;
    return inTransaction([&] {
        Statement record(db_, "UPDATE rating_record SET result = ?3, reason = ?4, settled = ?5"
                              " WHERE seller = ?1 AND number = ?2 AND result = 'unconfirmed'");
        const RecordResult result = how == RatingSettled::rated     ? RecordResult::rated
                                    : how == RatingSettled::refused ? RecordResult::refused
                                                                    : RecordResult::notTaken;
        if (const int rc = record.bind(1, seller)
                               .bind(2, number)
                               .bind(3, std::string(resultName(result)))
                               .bind(4, how == RatingSettled::refused ? reason : std::string())
                               .bind(5, now)
                               .run();
            rc != SQLITE_DONE)
            return rc;
        if (how == RatingSettled::notTaken) {
            Statement forget(
                db_, "DELETE FROM ratings WHERE seller = ?1 AND number = ?2 AND state = 'submitting'");
            return forget.bind(1, seller).bind(2, number).run();
        }
        Statement settle(db_, "UPDATE ratings SET state = ?3, settled = ?4"
                              " WHERE seller = ?1 AND number = ?2 AND state = 'submitting'");
        return settle.bind(1, seller)
            .bind(2, number)
            .bind(3, std::string(how == RatingSettled::rated ? "rated" : "refused"))
            .bind(4, now)
            .run();
    });
}

int OrderStore::pruneLog(std::int64_t now, const RunLogBounds& bounds) {
    Statement old(db_, "DELETE FROM run_log WHERE at < ?1");
    if (const int rc = old.bind(1, now - bounds.maxAge).run(); rc != SQLITE_DONE)
        return rc;
    // By insertion, so a clock put back never makes the newest lines look old.
    Statement beyond(db_, "DELETE FROM run_log WHERE id <= (SELECT id FROM run_log ORDER BY id DESC"
                          " LIMIT 1 OFFSET ?1)");
    return beyond.bind(1, std::max<std::int64_t>(bounds.maxLines, 0)).run();
}

WriteResult OrderStore::addRunLine(const RunLine& line, const RunLogBounds& bounds) {
    return inTransaction([&] {
        Statement add(db_, "INSERT INTO run_log(at, seller, shop, kind, outcome) VALUES(?1, ?2, ?3, ?4, ?5)");
        if (const int rc = add.bind(1, line.at)
                               .bind(2, line.seller)
                               .bind(3, line.shop)
                               .bind(4, std::string(runKindName(line.kind)))
                               .bind(5, line.outcome)
                               .run();
            rc != SQLITE_DONE)
            return rc;
        return pruneLog(line.at, bounds);
    });
}

WriteResult OrderStore::pruneRunLog(std::int64_t now, const RunLogBounds& bounds) {
    return inTransaction([&] { return pruneLog(now, bounds); });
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
    Statement orders(db_, "SELECT list, number, buyer, deal_text, deal_value, first_seen, last_listed,"
                          " deal_read FROM orders WHERE seller = ?1 ORDER BY first_seen, rowid");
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
        if (!orders.isNull(7))
            order.dealTimeReadAt = orders.integer(7);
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
    Statement unconfirmed(db_,
                          "SELECT number, submitted FROM ratings WHERE seller = ?1 AND state = 'submitting'");
    unconfirmed.bind(1, seller);
    while (unconfirmed.step() == SQLITE_ROW)
        stored.unconfirmed.emplace(unconfirmed.text(0), unconfirmed.integer(1));
    Statement excluded(db_, "SELECT number FROM excluded WHERE seller = ?1");
    excluded.bind(1, seller);
    while (excluded.step() == SQLITE_ROW)
        stored.excluded.insert(excluded.text(0));
    Statement tried(db_, "SELECT DISTINCT number FROM rating_record WHERE seller = ?1 AND way = 'guard'");
    tried.bind(1, seller);
    while (tried.step() == SQLITE_ROW)
        stored.guardTried.insert(tried.text(0));
    return stored;
}

std::vector<RecordedRating> OrderStore::ratingRecord() {
    std::vector<RecordedRating> record;
    Statement query(db_,
                    "SELECT seller, shop, number, buyer, made, grade, words, way, result, reason, settled"
                    " FROM rating_record ORDER BY made DESC, id DESC");
    while (query.step() == SQLITE_ROW) {
        RecordedRating entry;
        entry.seller = query.text(0);
        entry.shop = query.text(1);
        entry.number = query.text(2);
        entry.buyer = query.text(3);
        entry.made = query.integer(4);
        entry.grade = gradeNamed(query.text(5));
        entry.words = query.text(6);
        entry.way = wayNamed(query.text(7));
        entry.result = resultNamed(query.text(8));
        entry.reason = query.text(9);
        if (!query.isNull(10))
            entry.settled = query.integer(10);
        record.push_back(std::move(entry));
    }
    return record;
}

std::vector<RunLine> OrderStore::runLog() {
    std::vector<RunLine> log;
    Statement query(db_, "SELECT at, seller, shop, kind, outcome FROM run_log ORDER BY at DESC, id DESC");
    while (query.step() == SQLITE_ROW) {
        // A kind a newer version added is left out rather than shown as another.
        const std::optional<RunKind> kind = runKindNamed(query.text(3));
        if (!kind)
            continue;
        log.push_back({query.integer(0), query.text(1), query.text(2), *kind, query.text(4)});
    }
    return log;
}

} // namespace quelbrin
