// SPDX-License-Identifier: GPL-3.0-or-later
#include "marketclient.h"
#include "headernames.h"
#include "simulator.h"

#include <curl/curl.h>

#include <cctype>

namespace quelbrin::test {

namespace {

CURL* handle(void* p) {
    return static_cast<CURL*>(p);
}

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear(); // a new response (after a redirect or a 100) starts
        return size * count;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos)
        return size * count;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ')
        value.erase(0, 1);
    headers->emplace_back(line.substr(0, colon), value);
    return size * count;
}

std::string unescapeHtml(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        std::string f = from;
        for (auto pos = s.find(f); pos != std::string::npos; pos = s.find(f, pos + 1))
            s.replace(pos, f.size(), to);
    }
    return s;
}

// The value attribute of the input named name, or empty.
std::string inputValue(const std::string& html, const std::string& name) {
    auto at = html.find("name=\"" + name + "\"");
    if (at == std::string::npos)
        return {};
    auto v = html.find("value=\"", at);
    if (v == std::string::npos)
        return {};
    v += 7;
    return unescapeHtml(html.substr(v, html.find('"', v) - v));
}

} // namespace

std::string percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> MarketResponse::header(std::string_view name) const {
    return firstHeader(headers, name);
}

std::vector<std::string> MarketResponse::headerValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers)
        if (sameLetters(k, name))
            out.push_back(v);
    return out;
}

MarketClient::MarketClient() : curl_(curl_easy_init()) {
    CURL* c = handle(curl_);
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookie engine on, nothing read from disk
    curl_easy_setopt(c, CURLOPT_CAINFO, Simulator::caFile().c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
}

MarketClient::~MarketClient() {
    curl_easy_cleanup(handle(curl_));
}

MarketResponse MarketClient::perform(const std::string& url, const std::string* body,
                                     std::string_view contentType, bool followRedirects) {
    CURL* c = handle(curl_);
    MarketResponse r;
    std::string https = ":443:127.0.0.1:" + std::to_string(Simulator::httpsPort());
    std::string http = ":80:127.0.0.1:" + std::to_string(Simulator::httpPort());
    curl_slist* connectTo = curl_slist_append(nullptr, https.c_str());
    connectTo = curl_slist_append(connectTo, http.c_str());
    curl_slist* headers = nullptr;
    std::string typeHeader = "Content-Type: " + std::string(contentType);
    if (body)
        headers = curl_slist_append(headers, typeHeader.c_str());

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, http10_ ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs_);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
    if (body) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    CURLcode rc = curl_easy_perform(c);
    r.transferred = rc == CURLE_OK;
    if (rc != CURLE_OK)
        r.error = curl_easy_strerror(rc);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    long version = 0;
    curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &version);
    r.httpVersion = version == CURL_HTTP_VERSION_1_0 ? "HTTP/1.0" : "HTTP/1.1";
    char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective)
        r.effectiveUrl = effective;

    curl_easy_setopt(c, CURLOPT_CONNECT_TO, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(connectTo);
    curl_slist_free_all(headers);
    return r;
}

MarketResponse MarketClient::get(const std::string& url, bool followRedirects) {
    return perform(url, nullptr, {}, followRedirects);
}

MarketResponse MarketClient::post(const std::string& url, std::string_view body, std::string_view contentType,
                                  bool followRedirects) {
    std::string copy(body);
    return perform(url, &copy, contentType, followRedirects);
}

void MarketClient::addSessionCookie(std::string_view nameValue) {
    auto eq = nameValue.find('=');
    if (eq == std::string_view::npos)
        return;
    std::string line = "#HttpOnly_.market.test\tTRUE\t/\tTRUE\t0\t" + std::string(nameValue.substr(0, eq)) +
                       "\t" + std::string(nameValue.substr(eq + 1));
    curl_easy_setopt(handle(curl_), CURLOPT_COOKIELIST, line.c_str());
}

std::vector<std::string> MarketClient::cookieLines() const {
    std::vector<std::string> out;
    curl_slist* list = nullptr;
    curl_easy_getinfo(handle(curl_), CURLINFO_COOKIELIST, &list);
    for (curl_slist* p = list; p; p = p->next)
        out.emplace_back(p->data);
    curl_slist_free_all(list);
    return out;
}

MarketResponse MarketClient::signIn(const std::string& url, std::string_view login,
                                    std::string_view password) {
    MarketResponse page = get(url, true);
    if (!page.transferred || page.effectiveUrl.find("login.") == std::string::npos)
        return page;
    std::string back = inputValue(page.body, "redirectURL");
    std::string form = "TPL_username=" + percentEncode(login) + "&TPL_password=" + percentEncode(password) +
                       "&redirectURL=" + percentEncode(back);
    return post("https://login.market.test/member/login.jhtml", form);
}

} // namespace quelbrin::test
