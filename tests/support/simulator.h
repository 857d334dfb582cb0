// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the marketplace simulator (tools/marketsim) as a child process on the build's fixed ports and
// talks to its control interface. Tests that use it must hold the CTest resource lock marketsim_ports.
//
//   quelbrin::test::Simulator sim;              // starts it, waits until it answers
//   ASSERT_TRUE(sim.running());
//   sim.reset({.seed = 7, .bothUnrated = 20});   // fresh orders, no faults, empty log, no sessions
//   sim.addFault({.route = "/trade/detail/trade_item_detail.htm", .kind = FaultKind::stall});
//   std::string cookie = sim.signIn();           // "mk_session=..." for a client that skips the form
//   auto log = sim.requestLog();                 // every request to the marketplace hosts
//   auto orders = sim.orders();                  // every order of the first account with its current state
//   auto hill = sim.credentials(2);              // the second of the seller accounts (sim.accounts())
//   sim.expireSessions(hill.sellerId);           // that account's sessions end, the others' stay
//   auto n = sim.addOrderWithHoursLeft(3);       // an open order whose rating window closes in 3 hours
//                                                // the destructor stops the child
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quelbrin::test {

// Order counts of a scenario; everything else (numbers, nicks, deal-time offsets) follows from seed.
struct Scenario {
    std::uint64_t seed = 1;
    int bothUnrated = 37; // neither party has rated: 3 query pages
    int buyerRated = 18;  // the buyer has rated, the seller not: 2 query pages
    int sellerRated = 4;  // already rated by the seller: never listed by a query
    int noDealTime = 3;   // detail pages without the confirm-time element
    int severalItems = 0; // open listed orders of two or three items, each with its own rating group
};

enum class FaultKind {
    delay,          // answer after ms milliseconds
    stall,          // never answer (until the next reset)
    reset,          // close the connection halfway through the body
    status,         // answer the given status with a short error page
    empty,          // 200 with an empty body
    brokenUtf8,     // the usual page with invalid UTF-8 sequences mixed in
    huge,           // the usual page padded to `bytes`, 10 MB when 0
    expire,         // end every session before answering (the page redirects to sign-in)
    httpRedirect,   // 302 to the same address over plain http
    verify,         // from then on every signed-in page is the human-check interstitial until it is passed
    unfamiliarForm, // the rating page comes as a redesigned form with field names never seen before
    lateAnswer,     // take effect at once (a rating is recorded), answer after ms milliseconds
    renewSession,   // the answer sets a fresh session cookie; the one the request carried stops working
};

// A fault applies to requests whose path (no query) equals route, or starts with it when route ends
// with '*'; an empty route, host, method or scheme matches everything. The first `after` matching requests
// pass untouched, then `count` are hit (0: every one from then on).
struct Fault {
    std::string route{};
    FaultKind kind = FaultKind::status;
    int ms = 0;
    int status = 500;
    int after = 0;
    int count = 0;
    std::size_t bytes = 0;
    std::string host{};
    std::string method{};
    std::string scheme{}; // "http" or "https"
};

struct LoggedRequest {
    int seq = 0;
    std::string scheme; // "http" or "https"
    std::string method;
    std::string host;   // Host header without port
    std::string target; // path and query as sent
    std::string path;
    std::string version; // "HTTP/1.1", "HTTP/1.0"
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> cookies;
    std::string body;
    int status = 0;        // 0 while unanswered (stalled)
    bool rejected = false; // a query body that is not exactly the 33-field form
    std::string reason;    // why it was rejected
    std::string fault;     // fault kind applied, empty for none
    std::string sellerId;  // the account whose session the request carried, empty for none

    std::optional<std::string> header(std::string_view name) const; // case-insensitive, first one
    std::optional<std::string> cookie(std::string_view name) const;
};

struct OrderState {
    std::string number;
    std::string kind; // "bothUnrated", "buyerRated" or "sellerRated" as the scenario made it
    std::string buyerNick;
    std::string dealTime;    // "YYYY-MM-DD HH:MM:SS", the marketplace's clock (UTC+8) at reset minus offset
    bool hasDealTime = true; // false: the detail page has no confirm-time element
    bool rated = false;      // rated by the seller (by the scenario or through the rating form)
    bool expired = false;    // older than the 15-day rating window
    long long offsetSeconds = 0;
    // The seller's rating as the simulator recorded it: "good", "neutral" or "bad", the comment as
    // it arrived, the local time, and "form" or "elsewhere".
    std::string ratingResult;
    std::string ratingComment;
    std::string ratedAt;
    std::string ratedThrough;
    // Each item's own rating, for an order of several items rated item by item.
    struct Item {
        std::string title;
        std::string ratingResult;
        std::string ratingComment;
    };
    std::vector<Item> items;
};

struct Credentials {
    std::string login;
    std::string password;
    std::string sellerNick;
    std::string sellerId;
};

class Simulator {
public:
    // timeZone, when not empty, is the child's TZ, so the simulator can run on another zone than the test.
    explicit Simulator(const Scenario& scenario = {}, const std::string& timeZone = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool running() const { return running_; }
    // Why it is not running: a port another process holds (named), or no answer; empty when running.
    const std::string& startError() const { return error_; }
    static int httpPort();
    static int httpsPort();
    static int controlPort();
    static std::string executable();
    static std::string certDir();
    static std::string caFile(); // certDir() + "/ca.pem"

    // Each call below is one control request; failures give false, -1 or empty results.
    // Calls taking a sellerId act on that account; an empty one means the first (demo) account.
    // Every account afresh: the first with the scenario's orders, the others with their own drawn
    // from the same seed; no faults, empty log, no sessions.
    bool reset(const Scenario& scenario);
    // That account alone afresh (its orders as a whole reset would make them, its sessions ended).
    bool resetAccount(const std::string& sellerId, const Scenario& scenario);
    int addFault(const Fault& fault); // its id
    bool clearFaults();
    std::vector<LoggedRequest> requestLog();
    // The requests that carried a session of that account.
    std::vector<LoggedRequest> requestLog(const std::string& sellerId);
    bool clearLog();
    std::vector<OrderState> orders(const std::string& sellerId = {});
    // When the orders were last made, in seconds since 1970-01-01 UTC; deal time = this minus offset.
    std::optional<long long> resetEpoch(const std::string& sellerId = {});
    // The orders of one kind that still wait for the seller's rating, in the simulator's order.
    std::vector<OrderState> openOrders(std::string_view kind, const std::string& sellerId = {});
    bool expireSessions(); // every account's
    bool expireSessions(const std::string& sellerId);
    // Rates an order (of whichever account holds it) as the seller would outside the program; false
    // when the simulator refused.
    bool rateOrder(const std::string& number);
    std::string
    signIn(const std::string& sellerId = {}); // a fresh session as a Cookie header value "name=value"
    Credentials credentials();                // the first account's
    // The seller accounts in their order, the demo account first; credentials(1) is credentials().
    std::vector<Credentials> accounts();
    Credentials credentials(int account);
    // png (default), jpeg, gif87a, gif89a (animated), bmp, ico, cur, pcx
    bool setAvatarFormat(std::string_view format, const std::string& sellerId = {});

    // Adds an order whose 15-day rating window closes hours from now (negative: closed that long
    // ago), of kind "bothUnrated", "buyerRated" or "sellerRated"; its number, empty on failure.
    std::string addOrderWithHoursLeft(double hours, const std::string& sellerId = {},
                                      std::string_view kind = "bothUnrated");
    // Moves an order's deal time so that its window closes hours from now, as if the marketplace's
    // record changed since the program read it.
    bool setHoursLeft(const std::string& number, double hours);

    // Raw access: the JSON text answered, empty on failure.
    std::string controlGet(const std::string& path);
    std::string controlPost(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& params = {});

private:
    bool waitUntilAnswering();
    void stop();

    pid_t child_ = -1;
    bool running_ = false;
    std::string error_;
};

const char* faultKindName(FaultKind kind);

} // namespace quelbrin::test
