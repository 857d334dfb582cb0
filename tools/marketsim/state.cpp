// SPDX-License-Identifier: GPL-3.0-or-later
#include "state.h"

#include <algorithm>
#include <random>

namespace marketsim {

std::vector<Seller> marketSellers(int count) {
    std::vector<Seller> out = {{"demo_seller", "demo123", "晨光小铺", "1753820471"},
                               {"hill_seller", "hill123", "远山杂货", "2208461937"},
                               {"river_seller", "river123", "小河文具", "3390157264"}};
    count = std::clamp(count, 1, maxAccounts);
    for (int n = static_cast<int>(out.size()) + 1; n <= count; ++n) {
        const std::string k = std::to_string(n);
        out.push_back({"shop" + k + "_seller", "shop" + k + "123", "第" + k + "号小店",
                       std::to_string(4100000000ULL + 1234567ULL * static_cast<unsigned long long>(n))});
    }
    out.resize(static_cast<std::size_t>(count));
    return out;
}

Shop::Shop(Seller seller) : seller_(std::move(seller)) {
    reset({});
}

void Shop::reset(const ScenarioCounts& counts) {
    std::time_t now = std::time(nullptr);
    auto orders = makeOrders(counts, now);
    std::lock_guard lock(mutex_);
    counts_ = counts;
    orders_ = std::move(orders);
    resetTime_ = now;
    sessions_.clear();
    avatarFormat_ = "png";
}

Seller Shop::seller() const {
    std::lock_guard lock(mutex_);
    return seller_;
}

ScenarioCounts Shop::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::vector<Order> Shop::orders() const {
    std::lock_guard lock(mutex_);
    return orders_;
}

std::optional<Order> Shop::order(std::string_view number) const {
    std::lock_guard lock(mutex_);
    for (const auto& o : orders_)
        if (o.number == number)
            return o;
    return std::nullopt;
}

std::vector<Order> Shop::listed(OrderKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Order> out;
    for (const auto& o : orders_)
        if (o.kind == kind && !o.rated)
            out.push_back(o);
    return out;
}

std::vector<Order> Shop::ratedBySeller() const {
    std::lock_guard lock(mutex_);
    std::vector<Order> out;
    for (const auto& o : orders_)
        if (o.rated)
            out.push_back(o);
    return out;
}

std::time_t Shop::resetTime() const {
    std::lock_guard lock(mutex_);
    return resetTime_;
}

bool Shop::expired(const Order& o) const {
    // Measured against the real clock, so a long-running demo sees windows close.
    std::time_t dealAt = resetTime() - static_cast<std::time_t>(o.offsetSeconds);
    return std::time(nullptr) - dealAt > ratingWindowSeconds;
}

RatingOutcome Shop::rate(std::string_view number, std::string result, std::string comment,
                         std::string through) {
    std::size_t count = 1;
    if (const auto o = order(number))
        count = o->items.size();
    return rateItems(number, std::vector<std::pair<std::string, std::string>>(count, {result, comment}),
                     std::move(through));
}

RatingOutcome Shop::rateItems(std::string_view number, std::vector<std::pair<std::string, std::string>> items,
                              std::string through) {
    std::time_t now = std::time(nullptr);
    std::lock_guard lock(mutex_);
    for (auto& o : orders_) {
        if (o.number != number)
            continue;
        if (o.rated)
            return RatingOutcome::alreadyRated;
        if (now - (resetTime_ - static_cast<std::time_t>(o.offsetSeconds)) > ratingWindowSeconds)
            return RatingOutcome::windowExpired;
        if (items.size() != o.items.size() || items.empty())
            return RatingOutcome::incomplete;
        o.rated = true;
        for (std::size_t i = 0; i < items.size(); ++i) {
            o.items[i].ratingResult = items[i].first;
            o.items[i].ratingComment = items[i].second;
        }
        o.ratingResult = items[0].first;
        o.ratingComment = items[0].second;
        o.ratedAt = formatMarketTime(now);
        o.ratedThrough = std::move(through);
        return RatingOutcome::success;
    }
    return RatingOutcome::unknownOrder;
}

namespace {
// Newest deal first, as makeOrders leaves them.
void sortByDeal(std::vector<Order>& orders) {
    std::stable_sort(orders.begin(), orders.end(),
                     [](const Order& a, const Order& b) { return a.offsetSeconds < b.offsetSeconds; });
}
} // namespace

bool Shop::addOrder(Order order) {
    std::lock_guard lock(mutex_);
    for (const auto& o : orders_)
        if (o.number == order.number)
            return false;
    orders_.push_back(std::move(order));
    sortByDeal(orders_);
    return true;
}

bool Shop::setOffset(std::string_view number, long long offsetSeconds) {
    std::lock_guard lock(mutex_);
    for (auto& o : orders_) {
        if (o.number != number)
            continue;
        o.offsetSeconds = offsetSeconds;
        o.dealTime = formatMarketTime(resetTime_ - static_cast<std::time_t>(offsetSeconds));
        sortByDeal(orders_);
        return true;
    }
    return false;
}

std::string Shop::newSession() {
    static thread_local std::mt19937_64 rnd{std::random_device{}()};
    char buf[40];
    std::lock_guard lock(mutex_);
    std::snprintf(buf, sizeof buf, "%016llx%08llx", static_cast<unsigned long long>(rnd()),
                  static_cast<unsigned long long>(++sessionCounter_));
    sessions_.insert(buf);
    return buf;
}

bool Shop::validSession(std::string_view token) const {
    std::lock_guard lock(mutex_);
    return sessions_.find(token) != sessions_.end();
}

void Shop::endSession(std::string_view token) {
    std::lock_guard lock(mutex_);
    if (auto it = sessions_.find(token); it != sessions_.end())
        sessions_.erase(it);
}

void Shop::expireSessions() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

std::string Shop::avatarFormat() const {
    std::lock_guard lock(mutex_);
    return avatarFormat_;
}

void Shop::setAvatarFormat(std::string format) {
    std::lock_guard lock(mutex_);
    avatarFormat_ = std::move(format);
}

int RequestLog::add(LogEntry entry) {
    std::lock_guard lock(mutex_);
    entry.seq = next_++;
    entries_.push_back(std::move(entry));
    return entries_.back().seq;
}

LogEntry* RequestLog::find(int seq) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->seq == seq)
            return &*it;
    return nullptr;
}

void RequestLog::finish(int seq, int status) {
    std::lock_guard lock(mutex_);
    if (auto* e = find(seq))
        e->status = status;
}

void RequestLog::reject(int seq, std::string reason) {
    std::lock_guard lock(mutex_);
    if (auto* e = find(seq)) {
        e->rejected = true;
        e->reason = std::move(reason);
    }
}

void RequestLog::noteFault(int seq, std::string fault) {
    std::lock_guard lock(mutex_);
    if (auto* e = find(seq))
        e->fault = std::move(fault);
}

std::vector<LogEntry> RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

namespace {
constexpr std::pair<FaultKind, const char*> faultNames[] = {
    {FaultKind::delay, "delay"},
    {FaultKind::stall, "stall"},
    {FaultKind::reset, "reset"},
    {FaultKind::status, "status"},
    {FaultKind::empty, "empty"},
    {FaultKind::brokenUtf8, "brokenUtf8"},
    {FaultKind::huge, "huge"},
    {FaultKind::expire, "expire"},
    {FaultKind::httpRedirect, "httpRedirect"},
    {FaultKind::verify, "verify"},
    {FaultKind::unfamiliarForm, "unfamiliarForm"},
    {FaultKind::lateAnswer, "lateAnswer"},
    {FaultKind::renewSession, "renewSession"},
};
} // namespace

std::optional<FaultKind> faultKindFromName(std::string_view name) {
    for (const auto& [kind, n] : faultNames)
        if (name == n)
            return kind;
    return std::nullopt;
}

const char* faultKindName(FaultKind kind) {
    for (const auto& [k, n] : faultNames)
        if (k == kind)
            return n;
    return "";
}

int FaultTable::add(FaultRule rule) {
    std::lock_guard lock(mutex_);
    rule.id = next_++;
    rules_.push_back(std::move(rule));
    return rules_.back().id;
}

void FaultTable::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::vector<FaultRule> FaultTable::rules() const {
    std::lock_guard lock(mutex_);
    return rules_;
}

std::optional<FaultRule> FaultTable::hit(std::string_view scheme, std::string_view host,
                                         std::string_view method, std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto& r : rules_) {
        bool routeMatches =
            r.route.empty() || r.route == path ||
            (r.route.back() == '*' &&
             path.substr(0, r.route.size() - 1) == std::string_view(r.route).substr(0, r.route.size() - 1));
        if (!routeMatches || (!r.host.empty() && r.host != host) ||
            (!r.method.empty() && r.method != method) || (!r.scheme.empty() && r.scheme != scheme))
            continue;
        ++r.seen;
        if (r.seen <= r.after || (r.count > 0 && r.applied >= r.count))
            continue;
        ++r.applied;
        return r;
    }
    return std::nullopt;
}

std::uint64_t Waker::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void Waker::wakeAll(bool stopping) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        stopping_ = stopping_ || stopping;
    }
    cv_.notify_all();
}

bool Waker::sleepFor(std::chrono::milliseconds ms, std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, ms, [&] { return stopping_ || generation_ != generation; });
}

void Waker::waitForWake(std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stopping_ || generation_ != generation; });
}

} // namespace marketsim
