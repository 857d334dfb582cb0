// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/cookiejar.h"

namespace quelbrin {
namespace {

// libcurl calls this before it touches shared data of one kind. Each kind (cookies, DNS cache, TLS
// sessions) has its own mutex in the array given as user data, so transfers on different threads
// wait only for the kind they use. The requested access is ignored: every lock is exclusive.
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* mutexes) {
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(mutexes)->at(data).lock();
}

void unlockShare(CURL*, curl_lock_data data, void* mutexes) {
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(mutexes)->at(data).unlock();
}

// Tabs separate the fields of a Netscape line, and a line break would end the line early, so a
// field holding any of these cannot be written.
bool fitsNetscapeField(const std::string& text) {
    return text.find_first_of("\t\r\n") == std::string::npos;
}

} // namespace

// The fields, in order, are domain, subdomain flag, path, secure flag, expiry, name and value. For
// example, a host-only cookie for "a.example" with an empty path, expiry 0, name "sid" and value
// "x" gives "a.example\tFALSE\t/\tFALSE\t0\tsid\tx".
std::string netscapeCookieLine(const JarCookie& cookie) {
    // An empty domain also has to be refused here, because domain.front() below needs at least one
    // character. The empty line returned is then ignored by feed.
    if (cookie.domain.empty() || cookie.name.empty())
        return {};
    for (const auto* field : {&cookie.domain, &cookie.path, &cookie.name, &cookie.value})
        if (!fitsNetscapeField(*field))
            return {};
    // A host-only cookie is written without the leading dot and without subdomain matching.
    std::string domain = cookie.domain;
    if (cookie.hostOnly && domain.front() == '.')
        domain.erase(0, 1);
    // A cookie that covers subdomains gets a leading dot, so that the dot always agrees with the
    // TRUE flag written next to it.
    if (!cookie.hostOnly && domain.front() != '.')
        domain.insert(0, 1, '.');
    std::string line;
    if (cookie.httpOnly)
        line += "#HttpOnly_";
    line += domain;
    line += cookie.hostOnly ? "\tFALSE\t" : "\tTRUE\t";
    line += cookie.path.empty() ? std::string("/") : cookie.path;
    line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(cookie.expires);
    line += '\t';
    line += cookie.name;
    line += '\t';
    line += cookie.value;
    return line;
}

CookieJar& CookieJar::instance() {
    // Never destroyed: a worker that outlived its fetch may still be using the share at exit.
    static CookieJar* const jar = new CookieJar;
    return *jar;
}

// The lock callbacks receive &shareMutexes_, so this jar must outlive every transfer attached to
// its share. The share is fully set up before the feeder handle joins it.
CookieJar::CookieJar() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_USERDATA, &shareMutexes_);
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    feeder_ = curl_easy_init();
    // The share first: attaching it drops the handle's own cookies.
    curl_easy_setopt(feeder_, CURLOPT_SHARE, share_);
    // An empty file name turns the handle's cookie engine on without reading any file, which
    // CURLOPT_COOKIELIST needs before it accepts lines.
    curl_easy_setopt(feeder_, CURLOPT_COOKIEFILE, "");
}

CookieJar::~CookieJar() {
    curl_easy_cleanup(feeder_);
    curl_share_cleanup(share_);
}

// feedMutex_ serialises use of the single feeder handle. The share's own locks separately guard
// the cookie data against running transfers. A cookie that netscapeCookieLine cannot write arrives
// here as an empty line and is dropped without notice.
void CookieJar::feed(const std::string& line) {
    if (line.empty())
        return;
    std::lock_guard guard(feedMutex_);
    curl_easy_setopt(feeder_, CURLOPT_COOKIELIST, line.c_str());
}

void CookieJar::addCookie(const JarCookie& cookie) {
    feed(netscapeCookieLine(cookie));
}

void CookieJar::removeCookie(const JarCookie& cookie) {
    // A copy that expired long ago replaces the cookie, and an expired cookie is never sent.
    JarCookie expired = cookie;
    // An expiry of 1 second after 1970 is always in the past. The value is emptied as well.
    expired.expires = 1;
    expired.value.clear();
    feed(netscapeCookieLine(expired));
}

void CookieJar::clear() {
    // "ALL" is libcurl's command to erase every cookie held; here that means every cookie in the
    // share.
    feed("ALL");
}

std::vector<std::string> CookieJar::cookieLines() {
    std::vector<std::string> lines;
    // The lock is needed because feed uses the same feeder handle. When libcurl cannot give the
    // list, the result is empty. The list is a copy that this function frees.
    std::lock_guard guard(feedMutex_);
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(feeder_, CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return lines;
    for (curl_slist* each = list; each; each = each->next)
        lines.emplace_back(each->data);
    curl_slist_free_all(list);
    return lines;
}

void CookieJar::setResponseCookieListener(ResponseCookieListener listener) {
    std::lock_guard guard(listenerMutex_);
    listener_ = std::move(listener);
}

void CookieJar::reportResponseCookies(const std::vector<ResponseCookie>& cookies) {
    if (cookies.empty())
        return;
    // The listener runs while listenerMutex_ is held, which is how setResponseCookieListener can
    // promise the old listener has finished. A listener therefore must not call
    // setResponseCookieListener or reportResponseCookies itself.
    std::lock_guard guard(listenerMutex_);
    if (listener_)
        listener_(cookies);
}

} // namespace quelbrin
