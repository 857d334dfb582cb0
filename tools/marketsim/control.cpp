// SPDX-License-Identifier: GPL-3.0-or-later
// The control interface for tests and the demo: JSON answers, form or query parameters in.
#include "market.h"

#include "images.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <unistd.h>

namespace marketsim {

namespace {

using Json = nlohmann::json;

// Compact output with one-space indents and non-ASCII text kept as is; with the replace handler,
// invalid UTF-8 in an order or log field becomes U+FFFD instead of making dump throw.
void json(httplib::Response& res, const Json& j, int status = 200) {
    res.status = status;
    res.set_content(j.dump(1, ' ', false, Json::error_handler_t::replace) + "\n",
                    "application/json; charset=utf-8");
}

// Every rejected call answers 400 with ok false and a message, so a client can tell a refused call
// from a transport failure.
void fail(httplib::Response& res, const std::string& why) {
    json(res, {{"ok", false}, {"error", why}}, 400);
}

// An absent parameter gives the fallback, while a present one must be a whole non-negative number:
// "12" gives 12, but "12x" (used 2 of 3), "-3", "" (stoll throws) and a value beyond long long
// (out_of_range) all give nullopt.
std::optional<long long> number(const httplib::Request& req, const char* name, long long fallback) {
    if (!req.has_param(name))
        return fallback;
    std::string v = req.get_param_value(name);
    try {
        std::size_t used = 0;
        long long n = std::stoll(v, &used);
        if (used != v.size() || n < 0)
            return std::nullopt;
        return n;
    } catch (...) {
        return std::nullopt;
    }
}

// Each pair becomes a two-element array rather than an object member, so repeated names such as
// several Cookie headers keep their order and all their values.
Json pairs(const std::vector<std::pair<std::string, std::string>>& list) {
    Json a = Json::array();
    for (const auto& [k, v] : list)
        a.push_back({k, v});
    return a;
}

// expired is asked of the shop on each call instead of being stored on the order, so it follows
// the current time; items come from an immediately invoked lambda so they fit in the initializer.
Json orderJson(const Shop& shop, const Order& o) {
    return {{"number", o.number},
            {"kind", kindName(o.kind)},
            {"buyerNick", o.buyerNick},
            {"dealTime", o.dealTime},
            {"hasDealTime", o.hasDealTime},
            {"rated", o.rated},
            {"expired", shop.expired(o)},
            {"offsetSeconds", o.offsetSeconds},
            {"itemTitle", o.itemTitle},
            {"ratingResult", o.ratingResult},
            {"ratingComment", o.ratingComment},
            {"ratedAt", o.ratedAt},
            {"ratedThrough", o.ratedThrough},
            {"items", [&o] {
                 Json items = Json::array();
                 for (const OrderItem& item : o.items)
                     items.push_back({{"title", item.title},
                                      {"ratingResult", item.ratingResult},
                                      {"ratingComment", item.ratingComment}});
                 return items;
             }()}};
}

// Only the presence of seller, login or account counts, so an empty value still selects
// per-account behaviour and then fails the lookup.
bool namesAccount(const httplib::Request& req) {
    return req.has_param("seller") || req.has_param("login") || req.has_param("account");
}

// The account a call names by seller (its id), login or account (1 for the first); the first
// account when it names none. Null, with the answer written, when it names one the market lacks.
Shop* selected(Market& m, const httplib::Request& req, httplib::Response& res) {
    // With no naming parameter the first account is used.
    Shop* shop = &m.first();
    if (req.has_param("seller")) {
        shop = m.shopOfSeller(req.get_param_value("seller"));
    } else if (req.has_param("login")) {
        shop = m.shopOfLogin(req.get_param_value("login"));
    } else if (req.has_param("account")) {
        // account counts from 1, so account=2 picks shops[1]; 0, a count past the end or a
        // non-number gives null.
        const auto n = number(req, "account", 0);
        shop = n && *n >= 1 && static_cast<std::size_t>(*n) <= m.shops.size()
                   ? m.shops[static_cast<std::size_t>(*n - 1)].get()
                   : nullptr;
    }
    // The 400 is already written here, so callers only return on null.
    if (!shop)
        fail(res, "no such account; GET /accounts lists them");
    return shop;
}

// The keys match the fields of the test client's Credentials, with nick answered as sellerNick.
Json sellerJson(const Seller& s) {
    return {{"login", s.login}, {"password", s.password}, {"sellerNick", s.nick}, {"sellerId", s.id}};
}

// Hours left of the rating window: a number, negative for a window already closed, at most the
// window itself.
std::optional<double> hoursLeft(const httplib::Request& req) {
    // A missing hoursLeft reads as an empty string, which stod rejects by throwing; "inf" and
    // "nan" parse but fail isfinite, and the lower bound allows windows closed up to 3650 days
    // ago.
    const std::string v = req.get_param_value("hoursLeft");
    try {
        std::size_t used = 0;
        const double h = std::stod(v, &used);
        if (used != v.size() || !std::isfinite(h) || h > ratingWindowSeconds / 3600.0 || h < -24.0 * 3650)
            return std::nullopt;
        return h;
    } catch (...) {
        return std::nullopt;
    }
}

// Only the three scenario kinds are accepted, by exact match against their own kindName text.
std::optional<OrderKind> kindFromName(const std::string& name) {
    for (OrderKind k : {OrderKind::bothUnrated, OrderKind::buyerRated, OrderKind::sellerRated})
        if (name == kindName(k))
            return k;
    return std::nullopt;
}

} // namespace

// Every handler keeps a reference to m, so the Market must outlive the server.
void installControlRoutes(httplib::Server& server, Market& m) {
    // Apart from answering, it reports the child's pid and its three ports, which shows which
    // process holds them.
    server.Get("/health", [&m](const httplib::Request&, httplib::Response& res) {
        json(res, {{"ok", true},
                   {"pid", static_cast<long long>(getpid())},
                   {"http", m.ports.http},
                   {"https", m.ports.https},
                   {"control", m.ports.control}});
    });

    server.Get("/credentials", [&m](const httplib::Request& req, httplib::Response& res) {
        if (Shop* shop = selected(m, req, res))
            json(res, sellerJson(shop->seller()));
    });

    server.Get("/accounts", [&m](const httplib::Request&, httplib::Response& res) {
        Json a = Json::array();
        for (std::size_t i = 0; i < m.shops.size(); ++i) {
            Json j = sellerJson(m.shops[i]->seller());
            // The number given here is the same one the account parameter accepts.
            j["account"] = i + 1;
            a.push_back(std::move(j));
        }
        json(res, a);
    });

    server.Get("/state", [&m](const httplib::Request& req, httplib::Response& res) {
        Shop* shop = selected(m, req, res);
        if (!shop)
            return;
        ScenarioCounts c = shop->counts();
        json(res, {{"seed", c.seed},
                   {"bothUnrated", c.bothUnrated},
                   {"buyerRated", c.buyerRated},
                   {"sellerRated", c.sellerRated},
                   {"noDealTime", c.noDealTime},
                   {"severalItems", c.severalItems},
                   {"resetTime", formatMarketTime(shop->resetTime())},
                   {"resetEpoch", static_cast<long long>(shop->resetTime())},
                   {"avatarFormat", shop->avatarFormat()},
                   {"sellerId", shop->seller().id},
                   {"accounts", m.shops.size()}});
    });

    server.Post("/reset", [&m](const httplib::Request& req, httplib::Response& res) {
        // The counts fall back to ScenarioCounts defaults, but the seed falls back to the first
        // account's current seed, so a reset without seed keeps the orders' numbers and nicks.
        ScenarioCounts defaults;
        Shop* shop = selected(m, req, res);
        if (!shop)
            return;
        auto seed = number(req, "seed", static_cast<long long>(m.first().counts().seed));
        auto both = number(req, "bothUnrated", defaults.bothUnrated);
        auto buyer = number(req, "buyerRated", defaults.buyerRated);
        auto seller = number(req, "sellerRated", defaults.sellerRated);
        auto noTime = number(req, "noDealTime", defaults.noDealTime);
        auto several = number(req, "severalItems", defaults.severalItems);
        // bothUnrated, buyerRated and sellerRated are capped at 5000; noDealTime and severalItems
        // need only be non-negative whole numbers.
        if (!seed || !both || !buyer || !seller || !noTime || !several || *both > 5000 || *buyer > 5000 ||
            *seller > 5000) {
            fail(res, "counts must be whole numbers from 0 to 5000");
            return;
        }
        // The brace order must follow ScenarioCounts' member order: seed, bothUnrated, buyerRated,
        // sellerRated, noDealTime, severalItems.
        ScenarioCounts c{static_cast<std::uint64_t>(*seed), static_cast<int>(*both),
                         static_cast<int>(*buyer),          static_cast<int>(*seller),
                         static_cast<int>(*noTime),         static_cast<int>(*several)};
        // A per-account reset leaves faults, the human-check state, the log and the other accounts
        // untouched; its seed is derived from the account's index, so account 2 with seed 7 gets
        // accountSeed(7, 1).
        if (namesAccount(req)) {
            // That account alone starts afresh, with the orders a whole reset would give it.
            for (std::size_t i = 0; i < m.shops.size(); ++i)
                if (m.shops[i].get() == shop)
                    c.seed = accountSeed(c.seed, static_cast<int>(i));
            shop->reset(c);
        } else {
            // Only a whole reset drops every fault rule and the human-check state before the
            // market's orders are remade.
            m.faults.clear();
            m.verifying = false;
            m.waker.wakeAll(); // stalled requests end now
            m.reset(c);
            m.log.clear();
        }
        // Without a named account this reports the first account's order count.
        json(res, {{"ok", true},
                   {"orders", shop->orders().size()},
                   {"resetTime", formatMarketTime(shop->resetTime())}});
    });

    server.Post("/faults", [&m](const httplib::Request& req, httplib::Response& res) {
        auto kind = faultKindFromName(req.get_param_value("kind"));
        auto ms = number(req, "ms", 0);
        auto status = number(req, "status", 500);
        auto after = number(req, "after", 0);
        auto count = number(req, "count", 0);
        auto bytes = number(req, "bytes", 0);
        if (!kind || !ms || !status || !after || !count || !bytes || *status < 100 || *status > 599 ||
            static_cast<unsigned long long>(*bytes) > maxHugePageSize) {
            fail(res, "kind must be one of delay, stall, reset, status, empty, brokenUtf8, huge, expire, "
                      "httpRedirect, verify, unfamiliarForm, lateAnswer, renewSession; ms, status, after, count and bytes "
                      "whole numbers, "
                      "bytes at most 256 MB");
            return;
        }
        FaultRule r;
        // Absent route, host, method and scheme stay empty, and an empty field matches every
        // request.
        r.route = req.get_param_value("route");
        r.host = req.get_param_value("host");
        r.method = req.get_param_value("method");
        r.scheme = req.get_param_value("scheme");
        if (!r.scheme.empty() && r.scheme != "http" && r.scheme != "https") {
            fail(res, "scheme must be http, https or empty");
            return;
        }
        r.kind = *kind;
        r.ms = static_cast<int>(*ms);
        r.status = static_cast<int>(*status);
        r.after = static_cast<int>(*after);
        r.count = static_cast<int>(*count);
        r.bytes = static_cast<std::size_t>(*bytes);
        // The answer carries the id the fault list gave the rule.
        json(res, {{"ok", true}, {"id", m.faults.add(r)}});
    });

    server.Get("/faults", [&m](const httplib::Request&, httplib::Response& res) {
        Json a = Json::array();
        // seen and applied are the rule's counters of matching requests and of the requests it
        // actually hit, which is how after and count are checked from outside.
        for (const auto& r : m.faults.rules())
            a.push_back({{"id", r.id},
                         {"route", r.route},
                         {"host", r.host},
                         {"method", r.method},
                         {"scheme", r.scheme},
                         {"kind", faultKindName(r.kind)},
                         {"ms", r.ms},
                         {"status", r.status},
                         {"after", r.after},
                         {"count", r.count},
                         {"bytes", r.bytes},
                         {"seen", r.seen},
                         {"applied", r.applied}});
        json(res, a);
    });

    server.Post("/faults/clear", [&m](const httplib::Request&, httplib::Response& res) {
        // The wake lets stalled requests end now instead of waiting for a reset.
        m.faults.clear();
        m.waker.wakeAll();
        json(res, {{"ok", true}});
    });

    // Every request; naming an account keeps those that carried one of its sessions.
    server.Get("/log", [&m](const httplib::Request& req, httplib::Response& res) {
        // When no account is named, only stays empty and every entry passes, including requests
        // without a session.
        std::optional<std::string> only;
        if (namesAccount(req)) {
            Shop* shop = selected(m, req, res);
            if (!shop)
                return;
            only = shop->seller().id;
        }
        Json a = Json::array();
        for (const auto& e : m.log.entries())
            if (!only || e.sellerId == *only)
                a.push_back({{"seq", e.seq},
                             {"scheme", e.scheme},
                             {"method", e.method},
                             {"host", e.host},
                             {"target", e.target},
                             {"path", e.path},
                             {"version", e.version},
                             {"headers", pairs(e.headers)},
                             {"cookies", pairs(e.cookies)},
                             {"body", e.body},
                             {"status", e.status},
                             {"rejected", e.rejected},
                             {"reason", e.reason},
                             {"fault", e.fault},
                             {"sellerId", e.sellerId}});
        json(res, a);
    });

    server.Post("/log/clear", [&m](const httplib::Request&, httplib::Response& res) {
        m.log.clear();
        json(res, {{"ok", true}});
    });

    server.Get("/orders", [&m](const httplib::Request& req, httplib::Response& res) {
        Shop* shop = selected(m, req, res);
        if (!shop)
            return;
        Json a = Json::array();
        for (const auto& o : shop->orders())
            a.push_back(orderJson(*shop, o));
        json(res, a);
    });

    // An order whose rating window closes hoursLeft hours from now, listed and rated as any other.
    server.Post("/orders/add", [&m](const httplib::Request& req, httplib::Response& res) {
        // Failing here keeps an unknown account from getting an order.
        Shop* shop = selected(m, req, res);
        if (!shop)
            return;
        const auto kind = kindFromName(req.has_param("kind") ? req.get_param_value("kind") : "bothUnrated");
        const auto hours = hoursLeft(req);
        if (!kind || !hours) {
            fail(res, "kind must be bothUnrated, buyerRated or sellerRated; hoursLeft a number of hours "
                      "up to 360");
            return;
        }
        // Hours become whole seconds before the offset is worked out against the account's reset
        // time and now: 3 hours gives 10800, and 1.5 gives 5400.
        const long long offset =
            offsetForTimeLeft(std::llround(*hours * 3600), shop->resetTime(), std::time(nullptr));
        // Each pass draws a new number, so the loop goes on until addOrder accepts one.
        for (;;) {
            Order o = addedOrder(m.freshOrderNumber(), *kind, offset, shop->resetTime(), m.added.load());
            // The number is copied before the order is moved into addOrder, because the answer
            // needs it afterwards.
            const std::string number = o.number;
            if (shop->addOrder(std::move(o))) {
                const auto added = shop->order(number);
                json(res, {{"ok", true},
                           {"number", number},
                           {"dealTime", added->dealTime},
                           {"sellerId", shop->seller().id}});
                return;
            }
        }
    });

    // Moves an order's deal time, as the marketplace may have it differ from what a reader stored.
    server.Post("/orders/dealtime", [&m](const httplib::Request& req, httplib::Response& res) {
        const std::string number = req.get_param_value("number");
        // Without a named account, the account holding the order is looked up; when a named one is
        // missing, selected has already answered, so only the other case writes its own failure.
        Shop* shop = namesAccount(req) ? selected(m, req, res) : m.shopOfOrder(number);
        if (!shop) {
            if (!namesAccount(req))
                fail(res, "no account holds order " + number);
            return;
        }
        const auto hours = hoursLeft(req);
        if (!hours) {
            fail(res, "hoursLeft must be a number of hours up to 360");
            return;
        }
        const long long offset =
            offsetForTimeLeft(std::llround(*hours * 3600), shop->resetTime(), std::time(nullptr));
        // setOffset refuses a number the chosen account does not hold, for example when an account
        // is named but the order belongs to another.
        if (!shop->setOffset(number, offset)) {
            fail(res, "no order " + number + " in this account");
            return;
        }
        json(res, {{"ok", true}, {"number", number}, {"dealTime", shop->order(number)->dealTime}});
    });

    // Every account's sessions end, or the named account's alone.
    server.Post("/expire", [&m](const httplib::Request& req, httplib::Response& res) {
        // Named account alone, or every account's sessions when none is named.
        if (namesAccount(req)) {
            Shop* shop = selected(m, req, res);
            if (!shop)
                return;
            shop->expireSessions();
        } else {
            for (auto& shop : m.shops)
                shop->expireSessions();
        }
        json(res, {{"ok", true}});
    });

    // The seller rated an order somewhere else (the marketplace's own page, the phone app).
    server.Post("/rate", [&m](const httplib::Request& req, httplib::Response& res) {
        // An absent result means a good rating.
        const std::string result = req.has_param("result") ? req.get_param_value("result") : "good";
        if (result != "good" && result != "neutral" && result != "bad") {
            fail(res, "result must be good, neutral or bad");
            return;
        }
        const std::string number = req.get_param_value("order");
        // If no account is named and none holds the number, the first account is asked anyway, and
        // its refusal becomes ok false.
        Shop* shop = namesAccount(req) ? selected(m, req, res) : m.shopOfOrder(number);
        if (!shop && namesAccount(req))
            return;
        if (!shop)
            shop = &m.first();
        const auto outcome = shop->rate(number, result, req.get_param_value("comment"), "elsewhere");
        // A refused rating still answers 200, with ok false rather than a 400.
        json(res, {{"ok", outcome == RatingOutcome::success}});
    });

    server.Post("/signin", [&m](const httplib::Request& req, httplib::Response& res) {
        Shop* shop = selected(m, req, res);
        if (!shop)
            return;
        // The answer gives the cookie both as separate name and value and as the "name=value" text
        // a Cookie header takes.
        std::string token = shop->newSession();
        json(res, {{"ok", true},
                   {"name", sessionCookie},
                   {"value", token},
                   {"cookie", std::string(sessionCookie) + "=" + token}});
    });

    server.Post("/avatar", [&m](const httplib::Request& req, httplib::Response& res) {
        std::string format = req.get_param_value("fmt");
        // The format is checked before the account, so a bad fmt gets this message even when the
        // account is unknown.
        if (!knownImageFormat(format)) {
            fail(res, "fmt must be png, jpeg, gif87a, gif89a, bmp, ico, cur or pcx");
            return;
        }
        Shop* shop = selected(m, req, res);
        if (!shop)
            return;
        shop->setAvatarFormat(format);
        json(res, {{"ok", true}, {"fmt", format}});
    });
}

} // namespace marketsim
