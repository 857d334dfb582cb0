// SPDX-License-Identifier: GPL-3.0-or-later
#include "market.h"

#include "images.h"
#include "queryform.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace marketsim {

namespace {

const std::string startUrl = "https://trade.market.test/trade/itemlist/list_sold_items.htm";
const std::string queryTarget = "_fmt.q._0.c=I_HAS_NOT_COMMENT";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string hostOf(const httplib::Request& req) {
    std::string host = lower(req.get_header_value("Host"));
    if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
        host.erase(colon);
    return host;
}

bool isMarketHost(const std::string& host) {
    return host == "trade.market.test" || host == "i.market.test" || host == "rate.market.test" ||
           host == "login.market.test" || host == "img.market.test";
}

std::vector<std::pair<std::string, std::string>> parseCookies(const httplib::Request& req) {
    std::vector<std::pair<std::string, std::string>> out;
    auto n = req.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < n; ++i) {
        std::string all = req.get_header_value("Cookie", i);
        std::size_t start = 0;
        while (start < all.size()) {
            auto end = all.find(';', start);
            std::string part = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? all.size() : end + 1;
            while (!part.empty() && part.front() == ' ')
                part.erase(0, 1);
            if (part.empty())
                continue;
            auto eq = part.find('=');
            out.emplace_back(part.substr(0, eq),
                             eq == std::string::npos ? std::string() : part.substr(eq + 1));
        }
    }
    return out;
}

std::string sessionOf(const std::vector<std::pair<std::string, std::string>>& cookies) {
    for (const auto& [k, v] : cookies)
        if (k == sessionCookie)
            return v;
    return {};
}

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

// Only our own hosts over https are places to return to after signing in.
bool safeReturn(const std::string& url) {
    if (url.rfind("https://", 0) != 0)
        return false;
    std::string host =
        url.substr(8, url.find('/', 8) == std::string::npos ? std::string::npos : url.find('/', 8) - 8);
    const std::string suffix = ".market.test";
    return host.size() > suffix.size() &&
           host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           host.find(':') == std::string::npos;
}

void html(httplib::Response& res, std::string page, int status = 200) {
    res.status = status;
    res.set_content(std::move(page), "text/html; charset=utf-8");
}

void redirect(httplib::Response& res, const std::string& url, int status = 302) {
    res.status = status;
    res.set_header("Location", url);
    res.set_content("<html><body><a href=\"" + escapeHtml(url) + "\">" + escapeHtml(url) +
                        "</a></body></html>",
                    "text/html; charset=utf-8");
}

std::vector<const Order*> pointers(const std::vector<Order>& orders, std::size_t from = 0,
                                   std::size_t count = std::string::npos) {
    std::vector<const Order*> out;
    for (std::size_t i = from; i < orders.size() && out.size() < count; ++i)
        out.push_back(&orders[i]);
    return out;
}

std::string injectBrokenUtf8(std::string page) {
    const std::string bad[] = {"\xc3\x28", "\xff\xfe", "\xe6\x97", "\xed\xa0\x80", "\xc0\xaf"};
    std::vector<std::size_t> at;
    if (auto body = page.find("<body>"); body != std::string::npos)
        at.push_back(body + 6);
    if (auto nl = page.find('\n', page.size() / 2); nl != std::string::npos)
        at.push_back(nl + 1);
    if (auto end = page.rfind("</body>"); end != std::string::npos)
        at.push_back(end);
    std::sort(at.rbegin(), at.rend());
    int k = 0;
    for (auto pos : at) {
        page.insert(pos, bad[k % 5] + "坏" + bad[(k + 1) % 5] + bad[(k + 2) % 5]);
        ++k;
    }
    return page;
}

std::vector<Seller> otherSellers(const Market& m) {
    std::vector<Seller> out;
    for (std::size_t i = 1; i < m.shops.size(); ++i)
        out.push_back(m.shops[i]->seller());
    return out;
}

// The page behind a request, as a signed-in seller (or anyone, for the open hosts) would get it.
// The marketplace's codes for the three rating results.
std::string resultOfChoice(const std::string& choice) {
    return choice == "1" ? "good" : choice == "0" ? "neutral" : choice == "-1" ? "bad" : std::string();
}

void route(Market& m, const httplib::Request& req, httplib::Response& res, const std::string& host, int seq,
           const std::vector<std::pair<std::string, std::string>>& cookies, bool unfamiliarForm) {
    const std::string& path = req.path;

    if (host == "login.market.test") {
        std::string session = sessionOf(cookies);
        if (path == "/member/login.jhtml" && req.method == "POST") {
            std::string back = req.get_param_value("redirectURL");
            Shop* shop = m.shopOfLogin(req.get_param_value("TPL_username"));
            if (!shop || req.get_param_value("TPL_password") != shop->seller().password) {
                html(res, loginPage(m.first().seller(), back, true, otherSellers(m)));
                return;
            }
            const Seller seller = shop->seller();
            // A cookie jar holds one session: signing in as another account replaces the one it had.
            std::string token = shop->newSession();
            // Kept signed in: the cookies outlive the browser, for two weeks, as the marketplace's do.
            const std::string lifetime = req.get_param_value("keepLogin") == "1" ? "; Max-Age=1209600" : "";
            res.set_header("Set-Cookie", std::string(sessionCookie) + "=" + token +
                                             "; Domain=.market.test; Path=/; Secure; HttpOnly" + lifetime);
            res.set_header("Set-Cookie", "mk_nick=" + percentEncode(seller.nick) +
                                             "; Domain=.market.test; Path=/; Secure" + lifetime);
            redirect(res, safeReturn(back) ? back : startUrl);
            return;
        }
        if (path == "/member/login.jhtml") {
            std::string back = req.get_param_value("redirectURL");
            if (m.shopOfSession(session) && safeReturn(back))
                redirect(res, back);
            else
                html(res, loginPage(m.first().seller(), back, false, otherSellers(m)));
            return;
        }
        if (path == "/member/logout.jhtml") {
            if (Shop* shop = m.shopOfSession(session))
                shop->endSession(session);
            redirect(res,
                     "https://login.market.test/member/login.jhtml?redirectURL=" + percentEncode(startUrl));
            return;
        }
        html(res, errorPage(404, "页面不存在 Not found"), 404);
        return;
    }

    if (host == "img.market.test") {
        if (path != "/avatar") {
            html(res, errorPage(404, "图片不存在 Not found"), 404);
            return;
        }
        // Each account's picture comes in the format set for it; a stranger's in the first account's.
        const Shop* owner = req.has_param("userNick") ? m.shopOfNick(req.get_param_value("userNick"))
                                                      : m.shopOfSeller(req.get_param_value("userId"));
        std::string format =
            req.has_param("fmt") ? req.get_param_value("fmt") : (owner ? *owner : m.first()).avatarFormat();
        if (!knownImageFormat(format))
            format = "png";
        int size = 80;
        if (auto s = req.get_param_value("size");
            !s.empty() && s.size() < 5 &&
            std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            size = std::stoi(s);
        std::string key =
            req.has_param("userNick") ? req.get_param_value("userNick") : req.get_param_value("userId");
        res.set_content(avatarImage(format, size, key), imageContentType(format).c_str());
        return;
    }

    if (host != "trade.market.test" && host != "i.market.test" && host != "rate.market.test") {
        if (host == "market.test" || host == "127.0.0.1" || host == "localhost")
            html(res, indexPage());
        else
            html(res, errorPage(404, "未知站点 Unknown host " + host), 404);
        return;
    }

    if (path == verifyDonePath && req.method == "POST") {
        m.verifying = false;
        std::string back = req.get_param_value("back");
        redirect(res, safeReturn(back) ? back : startUrl);
        return;
    }
    if (m.verifying) {
        html(res, verifyPage(verifyDonePath, "https://" + host + req.target));
        return;
    }

    Shop* signedIn = m.shopOfSession(sessionOf(cookies));
    if (!signedIn) {
        redirect(res, "https://login.market.test/member/login.jhtml?redirectURL=" +
                          percentEncode("https://" + host + req.target));
        return;
    }
    // Every page from here on shows the signed-in account's shop and nothing of another's.
    Shop& shop = *signedIn;
    const Seller seller = shop.seller();

    if (host == "trade.market.test") {
        if (path == "/trade/itemlist/list_sold_items.htm" && req.method == "POST") {
            std::string query =
                req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1);
            std::string type = req.get_header_value("Content-Type");
            QueryForm form;
            if (query != queryTarget)
                form.reason = "the query address must end with ?" + queryTarget + ", got ?" + query;
            else if (type.rfind("application/x-www-form-urlencoded", 0) != 0)
                form.reason = "Content-Type must be application/x-www-form-urlencoded, got " + type;
            else
                form = checkQueryForm(req.body, seller.id);
            if (!form.valid) {
                m.log.reject(seq, form.reason);
                html(res, queryRejectedPage(form.reason), 400);
                return;
            }
            auto listed = shop.listed(form.kind);
            int pages = std::max<int>(1, static_cast<int>((listed.size() + 14) / 15));
            html(res, queryResultPage(seller, form.kind, form.page, pages,
                                      pointers(listed, static_cast<std::size_t>(form.page - 1) * 15, 15)));
            return;
        }
        if (path == "/trade/itemlist/list_sold_items.htm") {
            auto recent = shop.listed(OrderKind::bothUnrated);
            html(res, soldOrdersPage(seller, pointers(recent, 0, 8)));
            return;
        }
        if (path == "/trade/detail/trade_item_detail.htm") {
            std::string number = req.get_param_value("bizOrderId");
            if (auto o = shop.order(number))
                html(res, detailPage(seller, *o));
            else
                html(res, missingOrderPage(number));
            return;
        }
        if (path == "/help/form.htm") {
            std::vector<std::pair<std::string, std::string>> submitted;
            if (req.method == "POST")
                for (const auto& [k, v] : req.params)
                    submitted.emplace_back(k, v);
            html(res, formPage(submitted));
            return;
        }
        if (path.rfind("/help/", 0) == 0 && path.size() > 10 && path.substr(path.size() - 4) == ".htm") {
            html(res, helpPage(path.substr(6, path.size() - 10)));
            return;
        }
        if (path == "/") {
            redirect(res, startUrl);
            return;
        }
    }

    if (host == "i.market.test" && path == "/my_taobao.htm") {
        html(res, accountPage(seller));
        return;
    }

    if (host == "rate.market.test") {
        if (path == "/remark_buyer.jhtml") {
            std::string number = req.get_param_value("tradeID");
            auto o = shop.order(number);
            if (!o)
                html(res, ratingUnavailablePage(number, RatingOutcome::unknownOrder));
            else if (o->rated)
                html(res, ratingUnavailablePage(number, RatingOutcome::alreadyRated));
            else
                html(res, ratingPage(seller, *o, shop.expired(*o),
                                     unfamiliarForm ? RatingForm::unfamiliar : RatingForm::usual));
            return;
        }
        if (path == "/remarkBuyer.htm") {
            std::string number = req.get_param_value("tradeID");
            RatingOutcome outcome = RatingOutcome::incomplete;
            const auto o = shop.order(number);
            if (o && o->items.size() > 1) {
                // One result and comment per item, every one required.
                std::vector<std::pair<std::string, std::string>> items;
                for (std::size_t i = 0; i < o->items.size(); ++i) {
                    const std::string k = std::to_string(i + 1);
                    const std::string result = resultOfChoice(req.get_param_value("rateResult_" + k));
                    if (result.empty())
                        break;
                    items.emplace_back(result, req.get_param_value("rateContent_" + k));
                }
                if (req.method == "POST" && items.size() == o->items.size())
                    outcome = shop.rateItems(number, items, "form");
            } else {
                const std::string result = resultOfChoice(req.get_param_value("rateResult"));
                if (req.method == "POST" && !result.empty())
                    outcome = shop.rate(number, result, req.get_param_value("rateContent"), "form");
            }
            html(res, ratingResultPage(outcome, number));
            return;
        }
        if (path == "/myRate.htm") {
            auto rated = shop.ratedBySeller();
            html(res, ratingManagerPage(seller, pointers(rated)));
            return;
        }
    }

    html(res, errorPage(404, "页面不存在 Not found: " + path), 404);
}

} // namespace

Shop* Market::shopOfSession(std::string_view token) {
    if (token.empty())
        return nullptr;
    for (auto& shop : shops)
        if (shop->validSession(token))
            return shop.get();
    return nullptr;
}

Shop* Market::shopOfSeller(std::string_view sellerId) {
    for (auto& shop : shops)
        if (shop->seller().id == sellerId)
            return shop.get();
    return nullptr;
}

Shop* Market::shopOfNick(std::string_view nick) {
    for (auto& shop : shops)
        if (shop->seller().nick == nick)
            return shop.get();
    return nullptr;
}

Shop* Market::shopOfLogin(std::string_view login) {
    for (auto& shop : shops)
        if (shop->seller().login == login)
            return shop.get();
    return nullptr;
}

Shop* Market::shopOfOrder(std::string_view number) {
    for (auto& shop : shops)
        if (shop->order(number))
            return shop.get();
    return nullptr;
}

void Market::reset(const ScenarioCounts& counts) {
    for (std::size_t i = 0; i < shops.size(); ++i) {
        ScenarioCounts own = counts;
        own.seed = accountSeed(counts.seed, static_cast<int>(i));
        shops[i]->reset(own);
    }
    added = 0;
}

std::string Market::freshOrderNumber() {
    // Drawn like the scenario's numbers, from a stream of its own so a scenario never repeats one.
    for (;;) {
        std::uint64_t z = first().counts().seed ^ (0x616464656451ULL + ++added * 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        std::string n(1, static_cast<char>('1' + z % 9));
        for (z /= 9; n.size() < 18; z /= 10)
            n += static_cast<char>('0' + z % 10);
        if (!shopOfOrder(n))
            return n;
    }
}

std::vector<std::unique_ptr<Shop>> makeShops(int count) {
    std::vector<std::unique_ptr<Shop>> shops;
    for (Seller& seller : marketSellers(count))
        shops.push_back(std::make_unique<Shop>(std::move(seller)));
    return shops;
}

void serveMarketRequest(Market& m, const httplib::Request& req, httplib::Response& res, bool https) {
    std::string host = hostOf(req);
    auto cookies = parseCookies(req);

    LogEntry entry;
    entry.scheme = https ? "https" : "http";
    entry.method = req.method;
    entry.host = host;
    entry.target = req.target;
    entry.path = req.path;
    entry.version = req.version;
    for (const auto& [k, v] : req.headers)
        if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
            entry.headers.emplace_back(k, v);
    entry.cookies = cookies;
    if (const Shop* shop = m.shopOfSession(sessionOf(cookies)))
        entry.sellerId = shop->seller().id;
    entry.body = req.body;
    int seq = m.log.add(std::move(entry));

    auto fault = m.faults.hit(https ? "https" : "http", host, req.method, req.path);
    if (fault)
        m.log.noteFault(seq, faultKindName(fault->kind));
    auto generation = m.waker.generation();

    if (fault && fault->kind == FaultKind::delay)
        m.waker.sleepFor(std::chrono::milliseconds(fault->ms), generation);
    if (fault && fault->kind == FaultKind::stall) {
        m.waker.waitForWake(generation);
        html(res, errorPage(503, "stalled request released"), 503);
        return; // left unanswered in the log
    }
    if (fault && fault->kind == FaultKind::expire)
        for (auto& shop : m.shops)
            shop->expireSessions();
    if (fault && fault->kind == FaultKind::verify)
        m.verifying = true;

    if (fault && fault->kind == FaultKind::status) {
        html(res, errorPage(fault->status, "服务器开小差了，请稍后再试。Please try again later."),
             fault->status);
    } else if (fault && fault->kind == FaultKind::httpRedirect) {
        // The same address over plain http, where cookies without the Secure flag would travel in clear.
        redirect(res, "http://" + host + req.target);
    } else if (fault && fault->kind == FaultKind::empty) {
        res.status = 200;
        res.set_content("", "text/html; charset=utf-8");
    } else if (!https && isMarketHost(host)) {
        // GET and HEAD move for good; anything else keeps its method and body.
        bool plain = req.method == "GET" || req.method == "HEAD";
        redirect(res, "https://" + host + req.target, plain ? 301 : 307);
    } else {
        route(m, req, res, host, seq, cookies, fault && fault->kind == FaultKind::unfamiliarForm);
        if (fault && fault->kind == FaultKind::brokenUtf8)
            res.body = injectBrokenUtf8(std::move(res.body));
        if (fault && fault->kind == FaultKind::huge)
            res.body = padPage(std::move(res.body), fault->bytes ? fault->bytes : hugePageSize);
        // Done already, answered late: a rating is recorded before the result page is sent.
        if (fault && fault->kind == FaultKind::lateAnswer)
            m.waker.sleepFor(std::chrono::milliseconds(fault->ms), generation);
        if (fault && fault->kind == FaultKind::renewSession)
            if (Shop* shop = m.shopOfSession(sessionOf(cookies))) {
                const std::string token = shop->newSession();
                shop->endSession(sessionOf(cookies));
                res.set_header("Set-Cookie",
                               std::string(sessionCookie) + "=" + token +
                                   "; Domain=.market.test; Path=/; Secure; HttpOnly; Max-Age=1209600");
            }
    }
    res.set_header("Cache-Control", "no-cache, no-store");
    res.set_header("Server", "marketsim");

    if (fault && fault->kind == FaultKind::reset) {
        auto body = std::make_shared<std::string>(std::move(res.body));
        std::string type = res.get_header_value("Content-Type");
        res.body.clear();
        res.headers.erase("Content-Type");
        res.set_content_provider(body->size(), type.c_str(),
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::size_t half = body->size() / 2;
                                     if (offset >= half)
                                         return false; // the connection drops here
                                     sink.write(body->data() + offset, std::min(length, half - offset));
                                     return true;
                                 });
    }
    m.log.finish(seq, res.status);
}

void installMarketRoutes(httplib::Server& server, Market& market, bool https) {
    auto handler = [&market, https](const httplib::Request& req, httplib::Response& res) {
        serveMarketRequest(market, req, res, https);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    server.Patch(".*", handler);
}

} // namespace marketsim
