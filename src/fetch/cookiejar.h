// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cookie store for requests made outside the browser: a libcurl share handle that transfers
// attach to. The browser's cookies are fed in; cookies that responses set are reported to whoever
// hands them back to the browser. The process's own jar serves the shop on screen; a shop collected
// out of sight has a jar of its own.
#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quelbrin {

struct JarCookie {
    std::string domain{}; // a host, or a domain with a leading dot that covers its subdomains
    bool hostOnly = true;
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    std::int64_t expires = 0; // seconds since 1970; 0 for a session cookie
    std::string name{};
    std::string value{};
};

// One cookie as a line of a Netscape cookie file; empty when a field cannot be written there.
std::string netscapeCookieLine(const JarCookie& cookie);

// One Set-Cookie header of a response, with the address that answered it.
struct ResponseCookie {
    std::string address;
    std::string setCookie; // the header's value
};

class CookieJar {
public:
    using ResponseCookieListener = std::function<void(const std::vector<ResponseCookie>&)>;

    // The jar requests use unless told otherwise.
    static CookieJar& instance();

    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    CURLSH* share() const { return share_; }

    void addCookie(const JarCookie& cookie);
    void removeCookie(const JarCookie& cookie);
    // Forgets every cookie: another account's take their place.
    void clear();
    // Every cookie held, as Netscape lines.
    std::vector<std::string> cookieLines();

    // At most one listener; an empty one removes it. Once this returns, the old listener is no
    // longer running and will not be called again.
    void setResponseCookieListener(ResponseCookieListener listener);
    // Called by transfers, on any thread.
    void reportResponseCookies(const std::vector<ResponseCookie>& cookies);

private:
    void feed(const std::string& line);

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareMutexes_;
    std::mutex feedMutex_;
    CURL* feeder_ = nullptr; // an idle handle through which cookies go in and out of the share
    std::mutex listenerMutex_;
    ResponseCookieListener listener_;
};

} // namespace quelbrin
