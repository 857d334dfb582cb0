// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/readpage.h"

#include "fetch/curlsetup.h"
#include "fetch/wireaddress.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace quelbrin {
namespace {

constexpr std::size_t maxHostLength = 256;
constexpr std::size_t maxPathLength = 2048;
constexpr std::size_t maxCredentialLength = 128;
constexpr long connectTimeoutSeconds = 30;
constexpr long lowSpeedSeconds = 60;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text)
        return {};
    std::string result(text);
    curl_free(text);
    return result;
}

// The address to send, without its fragment; nothing when it cannot be split within the limits.
std::optional<std::string> requestAddress(const std::string& address) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, toWireAddress(address).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    const std::string scheme = part(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    const std::string query = part(url.get(), CURLUPART_QUERY);
    const std::string fragment = part(url.get(), CURLUPART_FRAGMENT);
    const std::size_t pathLength = part(url.get(), CURLUPART_PATH).size() +
                                   (query.empty() ? 0 : query.size() + 1) +
                                   (fragment.empty() ? 0 : fragment.size() + 1);
    if (part(url.get(), CURLUPART_HOST).size() > maxHostLength || pathLength > maxPathLength ||
        part(url.get(), CURLUPART_USER).size() > maxCredentialLength ||
        part(url.get(), CURLUPART_PASSWORD).size() > maxCredentialLength)
        return std::nullopt;
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return part(url.get(), CURLUPART_URL);
}

// The one handle of the process, opened by the first read; used from the calling thread alone.
CURL* processHandle() {
    static const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    return handle.get();
}

} // namespace

Bytes readPage(const std::string& address, ReadOutcome* outcome, CookieJar* jar) {
    if (outcome)
        *outcome = {};
    if (address.empty())
        return {};
    const auto wire = requestAddress(address);
    if (!wire)
        return {};
    CURL* curl = processHandle();
    if (!curl)
        return {};
    CookieJar& cookies = jar ? *jar : CookieJar::instance();
    attachCookieStore(curl, cookies);
    applyCommonOptions(curl, *wire);
    ResponseCapture capture(curl);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // An HTTP/1.0 read owns its connection: a kept one that the server has since closed made every
    // few reads come back empty.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, classicUserAgent);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    const CURLcode code = curl_easy_perform(curl);
    if (outcome) {
        // A broken read keeps its bytes but is no whole answer.
        outcome->status = code == CURLE_OK ? responseStatus(curl) : 0;
        outcome->address = effectiveAddress(curl);
    }
    // The handle must not keep pointers to what ends with this read.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    cookies.reportResponseCookies(capture.cookies);
    // Another jar may go before the handle does.
    if (&cookies != &CookieJar::instance())
        attachCookieStore(curl);
    if (capture.refused(code))
        return {};
    // Also after a failed read: whatever arrived before the connection broke.
    return std::move(capture.body);
}

} // namespace quelbrin
