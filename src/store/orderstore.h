// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program keeps between starts, in one SQLite file: the orders of both lists with their
// deal times, the last-day notices already given, the time of each list's last complete run, the
// orders the seller keeps from the last-day guard, and the record of every rating the program made
// or saw confirmed, all under the seller's numeric id, and the log of what the program did (运行记录).
// Times are seconds since the epoch (UTC).
//
// A file that cannot be used never stops the program, and the seller's data is never given up for
// less than damage: only a file SQLite itself finds damaged is renamed aside (never deleted) and a
// fresh one started. A file that is busy, locked, read-only, on a full or failing disk, or written
// by a newer version stays exactly as it is; this run works on a copy of it in memory, and the
// next start tries the file again.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace quelbrin {

enum class StoredList : int { bothUnrated = 1, buyerRated = 2 };

struct StoredOrder {
    std::string number;
    std::string buyer;
    std::string dealTimeText;       // empty until the detail page gave one
    std::optional<double> dealTime; // the parsed value of dealTimeText (DateTime days)
    std::int64_t firstSeen = 0;
    std::optional<std::int64_t> lastListed; // when a complete run last listed it
    // When dealTimeText was read from the marketplace; none for a time read before this was kept.
    std::optional<std::int64_t> dealTimeReadAt;
};

struct StoredListContents {
    std::vector<StoredOrder> orders;
    std::int64_t lastCompleteRun = 0; // 0: no complete run yet
};

struct StoredSeller {
    std::string sellerId;
    StoredListContents bothUnrated;
    StoredListContents buyerRated;
    std::set<std::string> noticesGiven;
    // Orders whose rating form was submitted and whose result no page has told yet, with when the
    // form was submitted: none may be submitted again until a page read settles it.
    std::map<std::string, std::int64_t> unconfirmed;
    // Orders the seller keeps from the last-day guard (不自动评价).
    std::set<std::string> excluded;
    // Orders the guard has submitted once, whatever came of it: it never tries them again.
    std::set<std::string> guardTried;

    StoredListContents& list(StoredList which) {
        return which == StoredList::bothUnrated ? bothUnrated : buyerRated;
    }
};

// One order as a result page listed it.
struct ListedOrder {
    std::string number;
    std::string buyer;
};

// How opening went; everything but opened and created is worth a word in the status bar.
enum class StoreOpening {
    opened,   // the file was there and sound
    created,  // no file yet: a fresh one
    setAside, // SQLite found the file damaged: renamed to setAsidePath, a fresh one started
    newer,    // the file came from a newer version: left as it is, its orders read into memory where
              // its tables allow (an empty store otherwise), nothing written to it
    inMemory, // the file cannot be used this time (see StoreFault): left as it is, what it holds
              // copied into memory for this run
};

// Why the store is in memory.
enum class StoreFault {
    none,
    busy,       // another program holds the file
    readOnly,   // no right to write the file or its folder, or the folder cannot be made
    diskFull,   // the disk (or the process's file size limit) is full
    diskError,  // an input/output error
    cannotOpen, // something that is not a file stands in its place
    damaged,    // damaged, and it could not be renamed aside
    other,      // anything else that is not damage (out of memory, tables that disagree with its version)
};

// Everything the status bar needs to say about opening.
struct StoreOpened {
    StoreOpening opening = StoreOpening::opened;
    StoreFault fault = StoreFault::none;
    // Where a damaged file went; set whenever one was set aside, even if the fresh file that
    // should have replaced it failed too (then opening is inMemory).
    std::string setAsidePath;
};

// What became of a submitted rating: the marketplace confirmed it (or a page read since shows the
// order rated), refused it, or the order's form is open again so the submission never took.
enum class RatingSettled { rated, refused, notTaken };

// The record of ratings: who made each one, with what, and what the marketplace made of it.
enum class RatingGrade { good, neutral, bad, unknown }; // unknown: the seller's own hand on the page
enum class RatingWay { hand, batch, guard };
enum class RecordResult { rated, refused, unconfirmed, notTaken };

// What is known of a rating as it is made.
struct RatingNote {
    std::string shop; // the seller's nick as the program knew it then; may be empty
    std::string buyer;
    RatingGrade grade = RatingGrade::unknown;
    std::string words;
    RatingWay way = RatingWay::batch;
};

struct RecordedRating {
    std::string seller;
    std::string shop;
    std::string number;
    std::string buyer;
    std::int64_t made = 0; // when the form was submitted, or the seller's own rating confirmed
    RatingGrade grade = RatingGrade::unknown;
    std::string words;
    RatingWay way = RatingWay::batch;
    RecordResult result = RecordResult::unconfirmed;
    std::string reason; // the marketplace's words for a refusal; may be empty
    std::optional<std::int64_t> settled;

    bool operator==(const RecordedRating&) const = default;
};

// One act of the program in the log: a run, a batch, a guard turn, a lapse, a fault of the store or
// a notice given, and how it ended in the words the status bar used.
enum class RunKind {
    scheduled, // 自动获取
    now,       // 立即获取
    button,    // 按钮获取
    batch,     // 批量评价
    guard,     // 临期自动好评
    lapse,     // 登录失效
    store,     // 存档问题
    notice,    // 提醒
};

struct RunLine {
    std::int64_t at = 0;
    std::string seller; // empty for an act of no shop (the store's)
    std::string shop;   // the shop's nick then; may be empty
    RunKind kind = RunKind::scheduled;
    std::string outcome;

    bool operator==(const RunLine&) const = default;
};

// The log stays bounded however long the program runs: lines older than maxAge, and the oldest
// beyond maxLines, go.
struct RunLogBounds {
    std::int64_t maxAge = std::int64_t{90} * 24 * 3600;
    std::int64_t maxLines = 20000;
};

enum class WriteResult {
    ok,
    noRoom, // disk full, read-only file or directory, input/output error
    failed, // anything else (a bad argument, a fault of ours)
};

class OrderStore {
public:
    static constexpr int schemaVersion = 5;

    // Opens or creates the store at path (its folder is made with mode 0700, the file gets 0600).
    // now names a file set aside. Never fails: the worst case is a store in memory.
    explicit OrderStore(const std::string& path, std::int64_t now);
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    const StoreOpened& opened() const { return opened_; }
    StoreOpening opening() const { return opened_.opening; }
    const std::string& setAsidePath() const { return opened_.setAsidePath; }
    bool inMemory() const { return inMemory_; }
    const std::string& path() const { return path_; }

    // Each change below is one transaction. Seller ids that are not all digits are refused (failed).
    // New orders go in with firstSeen = now; known ones keep theirs and take the buyer given.
    WriteResult addListedOrders(const std::string& seller, StoredList list,
                                const std::vector<ListedOrder>& orders, std::int64_t now);
    // readAt: when the marketplace gave the time, so a time read long ago can be read again.
    WriteResult setDealTime(const std::string& seller, StoredList list, const std::string& number,
                            const std::string& text, std::optional<double> value, std::int64_t readAt);
    // A rated order, or one the marketplace stopped listing. Its notice given goes with it once
    // it is in neither list (so does completeRun's for the orders it drops).
    WriteResult removeOrder(const std::string& seller, StoredList list, const std::string& number);
    // Every page of the list was read: the listed orders are marked, the others dropped, and the
    // run's time kept. Order numbers match as the list matches them, ASCII case ignored. A submitting
    // order the run did not list, and that the other list does not hold, was rated: it is settled so.
    WriteResult completeRun(const std::string& seller, StoredList list,
                            const std::vector<std::string>& listed, std::int64_t now);
    WriteResult addNoticesGiven(const std::string& seller, const std::vector<std::string>& orders,
                                std::int64_t now);
    WriteResult setLastSeller(const std::string& seller);
    // A shop removed from the program: everything kept under its seller goes, and nothing else.
    WriteResult forgetSeller(const std::string& seller);
    // Written before an order's rating form is submitted: the order is "submitting" from now until
    // settleRating, kept with the time and the seller (the shop). With a note it goes into the
    // record of ratings as unconfirmed, in the same transaction.
    WriteResult markSubmitting(const std::string& seller, const std::string& number, std::int64_t now,
                               const std::optional<RatingNote>& note = std::nullopt);
    // A submitting order's result: rated and refused are kept with the time they were learnt;
    // notTaken forgets the submission. Orders not submitting are left as they are. The record's
    // unconfirmed entries of the order take the result, a refusal with the marketplace's reason.
    WriteResult settleRating(const std::string& seller, const std::string& number, RatingSettled how,
                             std::int64_t now, const std::string& reason = {});
    // The seller rated the order on its own page and the marketplace confirmed it. A submission of
    // the program's still unconfirmed cannot have been taken, or the page would not have let him.
    WriteResult recordHandRating(const std::string& seller, const std::string& number, const RatingNote& note,
                                 std::int64_t now);
    // 不自动评价 and its undo, for each order named.
    WriteResult setExcluded(const std::string& seller, const std::vector<std::string>& numbers, bool excluded,
                            std::int64_t now);

    // A line into the log, and the log pruned to bounds as of the line's time.
    WriteResult addRunLine(const RunLine& line, const RunLogBounds& bounds = {});
    // Prunes the log to bounds as of now.
    WriteResult pruneRunLog(std::int64_t now, const RunLogBounds& bounds = {});

    // The seller whose identity was picked up last; empty when none.
    std::string lastSeller();
    // Orders come oldest first seen first.
    StoredSeller load(const std::string& seller);
    // Every seller's, newest first.
    std::vector<RecordedRating> ratingRecord();
    // Every line of the log, newest first.
    std::vector<RunLine> runLog();

    // The raw connection, for tests that need to provoke a failure.
    sqlite3* handle() const { return db_; }

private:
    // SQLITE_OK, or the code of what failed.
    int openFile();
    // Opens path_ as the store: SQLITE_OK, or the code of what failed.
    int openExisting();
    // A fresh file at path_: SQLITE_OK, or the code of what failed.
    int startFresh();
    void closeFile(bool keepWal);
    // The store for this run in memory, with what the file holds when copyFromFile.
    void openInMemory(bool copyFromFile, StoreFault fault);
    // Brings the schema to this version, inside a write transaction (so a file another program
    // holds for writing is found now, not at the first write): SQLITE_OK or the failing code.
    int prepareSchema();
    template <typename Body> WriteResult inTransaction(Body body);
    // SQLITE_DONE, or the code of what failed.
    int pruneNotices(const std::string& seller);
    int pruneLog(std::int64_t now, const RunLogBounds& bounds);
    int addToRecord(const std::string& seller, const std::string& number, const RatingNote& note,
                    std::int64_t made, RecordResult result, std::optional<std::int64_t> settled);

    std::string path_;
    StoreOpened opened_;
    bool inMemory_ = false;
    sqlite3* db_ = nullptr;
};

// Whether text is a seller id the store keys by: one or more ASCII digits.
bool isSellerId(const std::string& text);

} // namespace quelbrin
