// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small browser-like HTTP client for the simulator's marketplace hosts: requests keep their real
// host names (Host header, SNI, certificate check against the simulator's CA) while the connection
// goes to the loopback ports. Cookies persist between requests. Redirects are not followed unless
// asked for.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelbrin::test {

struct MarketResponse {
    bool transferred = false; // false: the connection failed or was cut (see error)
    std::string error;
    long status = 0;
    std::string httpVersion;
    std::string effectiveUrl;
    std::vector<std::pair<std::string, std::string>> headers; // of the last response
    std::string body;

    std::optional<std::string> header(std::string_view name) const; // case-insensitive, first one
    std::vector<std::string> headerValues(std::string_view name) const;
};

class MarketClient {
public:
    MarketClient();
    ~MarketClient();
    MarketClient(const MarketClient&) = delete;
    MarketClient& operator=(const MarketClient&) = delete;

    MarketResponse get(const std::string& url, bool followRedirects = false);
    MarketResponse post(const std::string& url, std::string_view body,
                        std::string_view contentType = "application/x-www-form-urlencoded",
                        bool followRedirects = false);

    // A "name=value" pair (as Simulator::signIn gives it) sent to every .market.test host.
    void addSessionCookie(std::string_view nameValue);
    // The cookies held, as libcurl's Netscape lines ("#HttpOnly_" prefix for HttpOnly ones).
    std::vector<std::string> cookieLines() const;
    // Opens the sign-in page behind url, fills in the form and posts it; the response of the post.
    MarketResponse signIn(const std::string& url, std::string_view login, std::string_view password);

    void useHttp10(bool on) { http10_ = on; }
    void setTimeoutMs(long ms) { timeoutMs_ = ms; }

private:
    MarketResponse perform(const std::string& url, const std::string* body, std::string_view contentType,
                           bool followRedirects);

    void* curl_ = nullptr;
    bool http10_ = false;
    long timeoutMs_ = 20000;
};

// "%XX" for every byte outside letters, digits and "-._~".
std::string percentEncode(std::string_view text);

} // namespace quelbrin::test
