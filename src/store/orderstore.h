// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program keeps between starts, in one SQLite file: the orders of both lists with their
// deal times, the last-day notices already given and the time of each list's last complete run,
// all under the seller's numeric id. Times are seconds since the epoch (UTC).
//
// A file that cannot be used never stops the program: it is renamed aside and a fresh one starts;
// where no file can be written at all, the store lives in memory for this run.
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
    opened,        // the file was there and sound
    created,       // no file yet: a fresh one
    setAside,      // the file could not be read as a store: renamed to setAsidePath, a fresh one started
    newerSetAside, // the file came from a newer version: renamed to setAsidePath, a fresh one started
    inMemory,      // nothing can be written where the file belongs: kept in memory for this run
};

// What became of a submitted rating: the marketplace confirmed it (or a page read since shows the
// order rated), refused it, or the order's form is open again so the submission never took.
enum class RatingSettled { rated, refused, notTaken };

enum class WriteResult {
    ok,
    noRoom, // disk full, read-only file or directory, input/output error
    failed, // anything else (a bad argument, a fault of ours)
};

class OrderStore {
public:
    static constexpr int schemaVersion = 3;

    // Opens or creates the store at path (its folder is made with mode 0700, the file gets 0600).
    // now names a file set aside. Never fails: the worst case is a store in memory.
    explicit OrderStore(const std::string& path, std::int64_t now);
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    StoreOpening opening() const { return opening_; }
    // Where the unusable file went, for setAside and newerSetAside.
    const std::string& setAsidePath() const { return setAsidePath_; }
    bool inMemory() const { return inMemory_; }
    const std::string& path() const { return path_; }

    // Each change below is one transaction. Seller ids that are not all digits are refused (failed).
    // New orders go in with firstSeen = now; known ones keep theirs and take the buyer given.
    WriteResult addListedOrders(const std::string& seller, StoredList list,
                                const std::vector<ListedOrder>& orders, std::int64_t now);
    WriteResult setDealTime(const std::string& seller, StoredList list, const std::string& number,
                            const std::string& text, std::optional<double> value);
    // A rated order, or one the marketplace stopped listing.
    WriteResult removeOrder(const std::string& seller, StoredList list, const std::string& number);
    // Every page of the list was read: the listed orders are marked, the others dropped, and the
    // run's time kept. Order numbers match as the list matches them, ASCII case ignored. A submitting
    // order the run did not list, and that the other list does not hold, was rated: it is settled so.
    WriteResult completeRun(const std::string& seller, StoredList list,
                            const std::vector<std::string>& listed, std::int64_t now);
    WriteResult addNoticesGiven(const std::string& seller, const std::vector<std::string>& orders,
                                std::int64_t now);
    WriteResult setLastSeller(const std::string& seller);
    // Written before an order's rating form is submitted: the order is "submitting" from now until
    // settleRating, kept with the time and the seller (the shop).
    WriteResult markSubmitting(const std::string& seller, const std::string& number, std::int64_t now);
    // A submitting order's result: rated and refused are kept with the time they were learnt;
    // notTaken forgets the submission. Orders not submitting are left as they are.
    WriteResult settleRating(const std::string& seller, const std::string& number, RatingSettled how,
                             std::int64_t now);

    // The seller whose identity was picked up last; empty when none.
    std::string lastSeller();
    // Orders come oldest first seen first.
    StoredSeller load(const std::string& seller);

    // The raw connection, for tests that need to provoke a failure.
    sqlite3* handle() const { return db_; }

private:
    bool openFile();
    void openInMemory(bool copyFromFile);
    bool prepareSchema();
    template <typename Body> WriteResult inTransaction(Body body);

    std::string path_;
    std::string setAsidePath_;
    StoreOpening opening_ = StoreOpening::opened;
    bool inMemory_ = false;
    sqlite3* db_ = nullptr;
};

// Whether text is a seller id the store keys by: one or more ASCII digits.
bool isSellerId(const std::string& text);

} // namespace quelbrin
