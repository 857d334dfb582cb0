// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the simulator remembers between requests, each part behind its own lock.
#include "pages.h"
#include "scenario.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace marketsim {

// The sellers the market knows, the demo account first; count is clamped to 1..maxAccounts.
inline constexpr int maxAccounts = 9;
std::vector<Seller> marketSellers(int count);

// One seller's shop: seller, orders, sessions. Reset replaces it all but the seller.
class Shop {
public:
    explicit Shop(Seller seller);

    void reset(const ScenarioCounts& counts);
    Seller seller() const;
    ScenarioCounts counts() const;
    std::vector<Order> orders() const;
    std::optional<Order> order(std::string_view number) const;
    // The orders a query lists, newest first.
    std::vector<Order> listed(OrderKind kind) const;
    std::vector<Order> ratedBySeller() const;
    std::time_t resetTime() const;
    bool expired(const Order& o) const;
    // Rates the order, recording result, comment, time and route when it succeeds.
    RatingOutcome rate(std::string_view number, std::string result = "good", std::string comment = {},
                       std::string through = "form");
    // Rates an order of several items, one result and comment per item, in the order's item order.
    RatingOutcome rateItems(std::string_view number, std::vector<std::pair<std::string, std::string>> items,
                            std::string through = "form");
    // Adds an order in its place among the others; false when its number is taken.
    bool addOrder(Order order);
    // Moves an order's deal to offsetSeconds before the reset; false for an unknown number.
    bool setOffset(std::string_view number, long long offsetSeconds);

    std::string newSession();
    bool validSession(std::string_view token) const;
    void endSession(std::string_view token);
    void expireSessions();

    std::string avatarFormat() const;
    void setAvatarFormat(std::string format);

private:
    mutable std::mutex mutex_;
    Seller seller_;
    ScenarioCounts counts_;
    std::vector<Order> orders_;
    std::time_t resetTime_ = 0;
    std::set<std::string, std::less<>> sessions_;
    std::uint64_t sessionCounter_ = 0;
    std::string avatarFormat_ = "png";
};

struct LogEntry {
    int seq = 0;
    std::string scheme;
    std::string method;
    std::string host;
    std::string target;
    std::string path;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> cookies;
    std::string body;
    std::string sellerId; // whose session the request carried; empty for none
    int status = 0;
    bool rejected = false;
    std::string reason;
    std::string fault;
};

class RequestLog {
public:
    int add(LogEntry entry); // its seq
    void finish(int seq, int status);
    void reject(int seq, std::string reason);
    void noteFault(int seq, std::string fault);
    std::vector<LogEntry> entries() const;
    void clear();

private:
    LogEntry* find(int seq);
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    int next_ = 1;
};

// verify: from then on every page of the signed-in hosts answers the human-check interstitial until
// its button is pressed.
// lateAnswer: the request takes effect at once (a rating is recorded), but its answer is held for ms
// milliseconds, as a marketplace that is slow to show the result page.
// unfamiliarForm: the rating page comes as a redesigned form whose fields and choices bear names the
// program has never seen.
// renewSession: the answer carries a fresh session cookie in place of the one the request brought,
// which stops working, as sites that turn their sessions over do.
enum class FaultKind {
    delay,
    stall,
    reset,
    status,
    empty,
    brokenUtf8,
    huge,
    expire,
    httpRedirect,
    verify,
    unfamiliarForm,
    lateAnswer,
    renewSession
};
std::optional<FaultKind> faultKindFromName(std::string_view name);
const char* faultKindName(FaultKind kind);

struct FaultRule {
    int id = 0;
    std::string route; // exact path, or a prefix when it ends with '*'; empty: every path
    std::string host;
    std::string method;
    std::string scheme; // "http" or "https"; empty: both
    FaultKind kind = FaultKind::status;
    int ms = 0;
    int status = 500;
    int after = 0;
    int count = 0;         // 0: unlimited
    std::size_t bytes = 0; // the padded size of a huge page; 0: hugePageSize
    int seen = 0;
    int applied = 0;
};

class FaultTable {
public:
    int add(FaultRule rule);
    void clear();
    std::vector<FaultRule> rules() const;
    // The first rule this request hits, counting it.
    std::optional<FaultRule> hit(std::string_view scheme, std::string_view host, std::string_view method,
                                 std::string_view path);

private:
    mutable std::mutex mutex_;
    std::vector<FaultRule> rules_;
    int next_ = 1;
};

// Wakes stalled and delayed requests on reset and on shutdown.
class Waker {
public:
    std::uint64_t generation() const;
    void wakeAll(bool stopping = false);
    // Waits until the time passes (true) or a wake comes (false).
    bool sleepFor(std::chrono::milliseconds ms, std::uint64_t generation);
    void waitForWake(std::uint64_t generation);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

} // namespace marketsim
