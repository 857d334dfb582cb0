// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/curlsetup.h"

#include "quelbrin/buildconfig.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace quelbrin {
namespace {

std::string hostOf(const std::string& wireAddress) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, wireAddress.c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return {};
    std::string result(host);
    curl_free(host);
    return result;
}

void routeToSimulator(CURL* curl) {
    // Any name on ports 80 and 443 of this transfer, redirects included, goes to the simulator; a
    // name the simulator's certificate does not cover then fails the check.
    static curl_slist* const routes = [] {
        const std::string http = ":80:127.0.0.1:" + std::to_string(build::simulatorHttpPort);
        const std::string https = ":443:127.0.0.1:" + std::to_string(build::simulatorHttpsPort);
        curl_slist* list = curl_slist_append(nullptr, http.c_str());
        return curl_slist_append(list, https.c_str());
    }();
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, routes);
    curl_blob authority{const_cast<char*>(build::simulatorCaPem.data()), build::simulatorCaPem.size(),
                        CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &authority);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
}

// Undoes routeToSimulator on a handle that is used again.
void routeAsUsual(CURL* curl) {
    // This is the CA directory that a fresh handle reports by default, read once. Setting it again
    // undoes the nullptr that routeToSimulator stored.
    static const std::string systemPath = [] {
        CURL* fresh = curl_easy_init();
        char* path = nullptr;
        curl_easy_getinfo(fresh, CURLINFO_CAPATH, &path);
        std::string copy = path ? path : "";
        curl_easy_cleanup(fresh);
        return copy;
    }();
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, systemPath.empty() ? nullptr : systemPath.c_str());
}

// Characters are compared with case ignored, so "Set-Cookie:" matches "set-cookie:". A text
// shorter than the prefix never matches.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Spaces, tabs, CR and LF are removed from both ends. Text made only of these characters gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// The host is lowercased and one trailing dot (the absolute DNS form) is dropped.
// build::simulatorDomain is compared exactly as it is written. If the domain were "d.test", then
// "Shop.D.Test." would match, but "xd.test" would not, because the character before the suffix
// must be a dot.
bool isSimulatorHost(const std::string& host) {
    const std::string_view domain = build::simulatorDomain;
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.ends_with('.'))
        lower.pop_back();
    return lower == domain || (lower.size() > domain.size() && lower.ends_with(domain) &&
                               lower[lower.size() - domain.size() - 1] == '.');
}

void attachCookieStore(CURL* curl, CookieJar& jar) {
    // The share first: attaching it replaces the handle's own cookies.
    curl_easy_setopt(curl, CURLOPT_SHARE, jar.share());
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
}

// This function sets CURLOPT_MAXFILESIZE_LARGE back to maxBodyBytes. For that reason
// ResponseCapture::limitBody must be called after it, or the smaller cap is lost.
void applyCommonOptions(CURL* curl, const std::string& wireAddress) {
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect to any scheme other than https fails with CURLE_UNSUPPORTED_PROTOCOL, which
    // refused() recognises.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Refused at once when the length is announced; the body callback catches the rest.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_URL, wireAddress.c_str());
    // Each call either sets the simulator route or undoes it, so a reused handle never keeps the
    // route of its previous address.
    if constexpr (build::simulatorBuild) {
        if (isSimulatorHost(hostOf(wireAddress)))
            routeToSimulator(curl);
        else
            routeAsUsual(curl);
    }
}

// If the status cannot be read, the result is 0, the same as when no response arrived.
int responseStatus(CURL* curl) {
    long status = 0;
    return curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK ? static_cast<int>(status)
                                                                                : 0;
}

std::string effectiveAddress(CURL* curl) {
    char* address = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &address);
    return address ? std::string(address) : std::string();
}

// Both callbacks receive this pointer. The capture therefore must not be moved (copying is
// deleted) and must live until curl_easy_perform returns.
ResponseCapture::ResponseCapture(CURL* curl) : curl_(curl) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
}

// A value of 0, or one at or above maxBodyBytes, leaves the general cap. A smaller value, such as
// maxPictureBytes at 4 MiB, lowers both the announced-length check in libcurl and the running
// check in onBody.
void ResponseCapture::limitBody(std::size_t bytes) {
    if (bytes == 0 || bytes >= maxBodyBytes)
        return;
    limit_ = bytes;
    curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

bool ResponseCapture::refused(CURLcode code) const {
    // The three causes are: overflowed_, set by onBody; CURLE_UNSUPPORTED_PROTOCOL, from the
    // https-only redirect rule; and CURLE_FILESIZE_EXCEEDED, from an announced length over the
    // cap.
    return overflowed_ || code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_FILESIZE_EXCEEDED;
}

size_t ResponseCapture::onBody(char* data, size_t size, size_t count, void* self) {
    auto& capture = *static_cast<ResponseCapture*>(self);
    auto& body = capture.body;
    // For example, with a limit of 4 MiB, 100 bytes short of it already held and a 200-byte chunk
    // arriving, nothing is appended. The transfer then fails, and refused() reports true.
    if (body.size() + size * count > capture.limit_) {
        // Any count other than the one offered ends the transfer.
        capture.overflowed_ = true;
        return 0;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + size * count);
    return size * count;
}

// Each kept header line keeps its own CRLF. The blank line that ends a header block is skipped.
// Set-Cookie lines are collected from every response, including the intermediate responses of
// redirects. They are tagged with the effective address in use when the line arrived.
size_t ResponseCapture::onHeader(char* data, size_t size, size_t count, void* self) {
    auto& capture = *static_cast<ResponseCapture*>(self);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim answer): only the last one's headers count.
        capture.headers.clear();
    } else if (!trimmed(line).empty()) {
        capture.headers.append(line);
        if (startsWithNoCase(line, "set-cookie:")) {
            char* address = nullptr;
            curl_easy_getinfo(capture.curl_, CURLINFO_EFFECTIVE_URL, &address);
            capture.cookies.push_back(
                {address ? std::string(address) : std::string(), std::string(trimmed(line.substr(11)))});
        }
    }
    return size * count;
}

} // namespace quelbrin
