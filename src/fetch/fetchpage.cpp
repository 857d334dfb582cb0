// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/fetchpage.h"

#include "fetch/curlsetup.h"
#include "fetch/threadhelper.h"
#include "fetch/wireaddress.h"
#include "quelbrin/buildconfig.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <utility>

namespace quelbrin {
namespace {

constexpr int defaultTimeoutSeconds = 10;

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Any spelling of POST, such as "post", becomes "POST". Every other method, "PUT" included,
// becomes "GET".
std::string normalMethod(const std::string& method) {
    return upperCase(method) == "POST" ? "POST" : "GET";
}

std::string normalAddress(const std::string& url) {
    if (url.starts_with("http://") || url.starts_with("https://"))
        return url;
    return "http://" + url;
}

// A nonzero return aborts the transfer, so a stop request ends curl_easy_perform at the next
// progress call.
int abandonOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

struct HandleDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One synchronous transfer; an empty body means it failed.
FetchResult transfer(const FetchRequest& request, std::stop_token& stop, std::size_t bodyLimit,
                     CookieJar& jar) {
    FetchResult result;
    // The order of setup matters. The cookie store comes first. applyCommonOptions then sets the
    // URL and the general cap. The capture installs its callbacks, and only after that does
    // limitBody lower the cap. CURLOPT_NOPROGRESS must be 0, or abandonOnStop is never called.
    std::unique_ptr<CURL, HandleDeleter> curl(curl_easy_init());
    if (!curl)
        return result;
    CURL* handle = curl.get();
    attachCookieStore(handle, jar);
    applyCommonOptions(handle, toWireAddress(request.url));
    ResponseCapture capture(handle);
    capture.limitBody(bodyLimit);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, classicUserAgent);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abandonOnStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);

    // Proxy credentials are set only when both a proxy and a proxy user are given.
    if (!request.proxy.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy.c_str());
        if (!request.proxyUser.empty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        }
    }
    if constexpr (!build::httpAuthUser.empty()) {
        // Offered only to a server that asks, and never to another host after a redirect.
        const std::string user(build::httpAuthUser);
        const std::string password(build::httpAuthPassword);
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }

    curl_slist* headers = nullptr;
    if (normalMethod(request.method) == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        // The whole body goes at once, without waiting for the server's go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        // The size is set before the copy, so libcurl copies exactly that many bytes of the body.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    // The header list must stay alive until curl_easy_perform returns. The unique_ptr frees it on
    // every exit from this function.
    std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (!request.referrer.empty())
        curl_easy_setopt(handle, CURLOPT_REFERER, request.referrer.c_str());

    const CURLcode code = curl_easy_perform(handle);
    // Cookies are reported even when the transfer failed, so cookies set by responses before the
    // failure still reach the listener.
    jar.reportResponseCookies(capture.cookies);
    if (code != CURLE_OK)
        return result;
    result.headers = std::move(capture.headers);
    result.body = std::move(capture.body);
    result.status = responseStatus(handle);
    result.address = effectiveAddress(handle);
    return result;
}

} // namespace

// The function returns 1 only after it has written a result. The exchange is cleared before the
// transfer. If the transfer fails, the stream is therefore left empty, and fetchPage finds no
// result marker.
std::uint32_t fetchWorker(FetchExchange* exchange, std::stop_token stop, std::size_t bodyLimit,
                          CookieJar* jar) {
    if (!exchange)
        return 0;
    exchange->rewind();
    if (exchange->readText() != fetchRequestMarker)
        return 0;
    exchange->rewind();
    const FetchRequest request = exchange->readRequest();
    exchange->clear();

    FetchResult result = transfer(request, stop, bodyLimit, jar ? *jar : CookieJar::instance());
    // A transfer that succeeded but returned an empty body is also treated as a failure.
    if (result.body.empty())
        return 0;
    exchange->writeResult(result);
    return 1;
}

// All outputs are reset first, so that every early return leaves them at "none": empty text and
// status 0.
Bytes fetchPage(const std::string& url, const FetchOptions& options) {
    if (options.headersOut)
        options.headersOut->clear();
    if (options.statusOut)
        *options.statusOut = 0;
    if (options.addressOut)
        options.addressOut->clear();
    const ThreadHelper helper;
    // A timeout of 0 means the 10-second default. A negative timeout becomes a wait of 0 seconds
    // below.
    const int seconds = options.timeoutSeconds == 0 ? defaultTimeoutSeconds : options.timeoutSeconds;

    // Shared with the worker, which may outlive this call after a time-out.
    auto exchange = std::make_shared<FetchExchange>();
    FetchRequest request;
    request.url = normalAddress(url);
    request.method = normalMethod(options.method);
    request.proxy = options.proxy;
    request.proxyUser = options.proxyUser;
    request.proxyPassword = options.proxyPassword;
    request.referrer = options.referrer;
    request.body = options.body;
    exchange->writeRequest(request);

    ThreadHandle worker = 0;
    const std::size_t limit = options.maxBodyBytes;
    // Held by the worker too, which may outlive this call.
    std::shared_ptr<CookieJar> jar = options.jar;
    // The lambda captures the shared pointers by value. This keeps the exchange and the jar alive
    // for a worker that outlives this call.
    if (!helper.startThread(
            [exchange, limit, jar](std::stop_token stop) {
                return fetchWorker(exchange.get(), std::move(stop), limit, jar.get());
            },
            &worker))
        return {};
    const ThreadWaitEnd end = helper.waitForThreadOrQuiet(worker, std::chrono::seconds(std::max(seconds, 0)));
    // A worker still running is asked to give up; it ends by itself and its result is dropped.
    helper.terminateThread(worker);
    helper.closeThread(worker);
    // Only a worker that ended within the wait counts. A time-out, or any other end of the wait,
    // gives no bytes.
    if (end != ThreadWaitEnd::threadEnded)
        return {};

    exchange->rewind();
    FetchResult result = exchange->readResult();
    // Without the result marker, the stream holds no result, for example because the worker
    // cleared it and then failed.
    if (result.marker != fetchResultMarker)
        return {};
    if (options.headersOut)
        *options.headersOut = std::move(result.headers);
    if (options.statusOut)
        *options.statusOut = result.status;
    if (options.addressOut)
        *options.addressOut = std::move(result.address);
    return std::move(result.body);
}

} // namespace quelbrin
