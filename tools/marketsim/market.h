// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marketplace hosts (sign-in, trade, account, rating, pictures) and the control interface.
#include "state.h"

#include <httplib.h>

#include <atomic>

namespace marketsim {

struct Ports {
    int http = 18080;
    int https = 18443;
    int control = 18081;
};

struct Market {
    Shop shop;
    RequestLog log;
    FaultTable faults;
    Waker waker;
    Ports ports;
    // Set by the verify fault; cleared when the interstitial's button is pressed.
    std::atomic<bool> verifying{false};
};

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
