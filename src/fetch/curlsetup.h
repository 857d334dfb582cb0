// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every transfer outside the browser shares: its handle's common options, and the capture
// of what the server answers.
#include "fetch/bytes.h"
#include "fetch/cookiejar.h"

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quelbrin {

inline constexpr const char* classicUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Far beyond any real page; a body past it is a failed read, so an endless one cannot exhaust memory.
inline constexpr std::size_t maxBodyBytes = std::size_t{32} * 1024 * 1024;

// Joins the handle to the jar's cookie store and turns its cookie engine on.
void attachCookieStore(CURL* curl, CookieJar& jar = CookieJar::instance());

// No signals, web protocols only, redirects followed to https alone (cookies without the Secure flag must
// not go out in clear), bodies up to maxBodyBytes; safe to apply again to a used handle. In the simulator
// build an address on the simulator's domain is routed to the simulator on loopback and trusts the
// simulator's authority alone; every other address, and every address in the seller build, is checked against
// the system's store.
void applyCommonOptions(CURL* curl, const std::string& wireAddress);

// The last response's HTTP status (0 for none) and the address it came from, after redirects.
int responseStatus(CURL* curl);
std::string effectiveAddress(CURL* curl);

// True for the simulator's domain and its subdomains.
bool isSimulatorHost(const std::string& host);

// Collects the body, the header lines of the last response (its status line left out) and every
// Set-Cookie header with the address that sent it. Lives as long as the transfer.
class ResponseCapture {
public:
    explicit ResponseCapture(CURL* curl);
    ResponseCapture(const ResponseCapture&) = delete;
    ResponseCapture& operator=(const ResponseCapture&) = delete;

    Bytes body;
    std::string headers;
    std::vector<ResponseCookie> cookies;

    // True when the transfer ended because it broke a limit of ours: a redirect to a scheme other than
    // https, or a body past maxBodyBytes. Whatever arrived is then no answer at all.
    bool refused(CURLcode code) const;
    // A smaller cap than maxBodyBytes for this transfer (a picture); 0 keeps the general one.
    void limitBody(std::size_t bytes);

private:
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);

    CURL* curl_;
    bool overflowed_ = false;
    std::size_t limit_ = maxBodyBytes;
};

} // namespace quelbrin
