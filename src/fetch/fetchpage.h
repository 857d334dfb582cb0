// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One HTTP request outside the browser, run on a worker thread of its own while the caller keeps
// processing events; it travels with the browser's cookies.
#include "fetch/bytes.h"
#include "fetch/cookiejar.h"
#include "fetch/exchange.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

namespace quelbrin {

struct FetchOptions {
    std::string method{}; // "GET" or "POST" in any casing; anything else is a GET
    std::string proxy{};  // empty for none
    std::string proxyUser{};
    std::string proxyPassword{};
    std::string referrer{};            // sent as the Referer header when not empty
    std::string body{};                // sent with a POST
    int timeoutSeconds = 0;            // 0 means 10 seconds; counted from the last user input
    std::string* headersOut = nullptr; // receives the response headers; empty after a failure
    int* statusOut = nullptr;          // the last response's HTTP status; 0 after a failure
    std::string* addressOut = nullptr; // where the body came from, after redirects; empty after a failure
    std::size_t maxBodyBytes = 0;      // a body past this is a failure; 0 for the general cap
    std::shared_ptr<CookieJar> jar{};  // the cookies to travel with; none for the process's jar
};

// The response body, whatever the status; empty on failure, on an empty body, on time-out, after a
// redirect elsewhere than https and when the body grows past the cap.
Bytes fetchPage(const std::string& url, const FetchOptions& options = {});

// The worker's routine: reads the request from the exchange, empties it, and writes the result
// there on success (exit code 1). A stop request abandons the transfer (exit code 0).
// bodyLimit as FetchOptions::maxBodyBytes; jar as FetchOptions::jar.
std::uint32_t fetchWorker(FetchExchange* exchange, std::stop_token stop, std::size_t bodyLimit = 0,
                          CookieJar* jar = nullptr);

} // namespace quelbrin
