// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marketplace hosts (sign-in, trade, account, rating, pictures) and the control interface.
#include "state.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

namespace marketsim {

struct Ports {
    int http = 18080;
    int https = 18443;
    int control = 18081;
};

struct Market {
    // One shop per seller account, the demo account first; each keeps its own sessions.
    std::vector<std::unique_ptr<Shop>> shops;
    RequestLog log;
    FaultTable faults;
    Waker waker;
    Ports ports;
    // Set by the verify fault; cleared when the interstitial's button is pressed.
    std::atomic<bool> verifying{false};
    // Orders added through the control interface, for their numbers and buyers.
    std::atomic<std::uint64_t> added{0};

    Shop& first() { return *shops.front(); }
    // Null when no account matches.
    Shop* shopOfSession(std::string_view token);
    Shop* shopOfSeller(std::string_view sellerId);
    Shop* shopOfNick(std::string_view nick);
    Shop* shopOfLogin(std::string_view login);
    Shop* shopOfOrder(std::string_view number);
    // Every account afresh, each with its own orders drawn from counts.seed.
    void reset(const ScenarioCounts& counts);
    // An order number no account holds yet.
    std::string freshOrderNumber();
};

// The shops of the first count sellers of marketSellers.
std::vector<std::unique_ptr<Shop>> makeShops(int count);

// Where the human-check interstitial lives on every signed-in host, as on the marketplace.
inline constexpr const char* verifyPath = "/_____tmd_____/punish";
inline constexpr const char* verifyDonePath = "/_____tmd_____/verify";

inline constexpr const char* sessionCookie = "mk_session";
inline constexpr std::size_t hugePageSize = 10u * 1024 * 1024;
inline constexpr std::size_t maxHugePageSize = 256u * 1024 * 1024;

void serveMarketRequest(Market& market, const httplib::Request& req, httplib::Response& res, bool https);
void installMarketRoutes(httplib::Server& server, Market& market, bool https);
void installControlRoutes(httplib::Server& server, Market& market);

} // namespace marketsim
