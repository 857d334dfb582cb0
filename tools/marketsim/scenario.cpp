// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario.h"

#include <algorithm>
#include <set>

namespace marketsim {

namespace {

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    long long between(long long lo, long long hi) { // inclusive
        return lo + static_cast<long long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

private:
    std::uint64_t state_;
};

const char* const nickStems[] = {
    "小鱼儿",         "tb_",          "快乐的小猪",     "星星点灯",   "王大锤",   "lucy_chen",
    "阿珍爱上了阿强", "冰糖葫芦",     "jack_fans",      "秋天的童话", "清风徐来", "hello小明",
    "七月流火",       "zhangsan_",    "月亮代表我的心", "麦兜",       "蓝色天空", "阿木木",
    "开心果",         "海边的卡夫卡", "sunny_day",      "糖糖",       "一只喵",   "老街坊",
};

const char* const itemTitles[] = {
    "纯棉短袖T恤 男女同款 夏季宽松", "陶瓷马克杯 大容量 带盖勺",  "无线蓝牙耳机 降噪 长续航",
    "手工编织草帽 遮阳 沙滩",        "不锈钢保温杯 500ml 商务款", "儿童绘本套装 全10册",
    "北欧风 简约台灯 护眼 LED",      "云南普洱茶 熟茶 357g 饼茶", "加厚珊瑚绒毛毯 双人",
    "机械键盘 青轴 87键 有线",       "防晒霜 SPF50+ 清爽不油腻",  "宠物猫抓板 瓦楞纸 耐磨",
};

const char* const emptyNick = "";
const char* const astralNick = "𠮷野家的🐼"; // U+20BB7 and U+1F43C: both outside the BMP

} // namespace

const char* kindName(OrderKind kind) {
    switch (kind) {
    case OrderKind::bothUnrated:
        return "bothUnrated";
    case OrderKind::buyerRated:
        return "buyerRated";
    case OrderKind::sellerRated:
        return "sellerRated";
    }
    return "";
}

std::string formatMarketTime(std::time_t t) {
    const std::time_t shifted = t + marketUtcOffsetSeconds;
    std::tm market{};
    gmtime_r(&shifted, &market);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &market);
    return buf;
}

std::vector<Order> makeOrders(const ScenarioCounts& counts, std::time_t now) {
    Random rnd(counts.seed);
    std::vector<Order> orders;
    std::set<std::string> numbers;
    std::set<std::string> nicks;

    auto newNumber = [&] {
        for (;;) {
            std::string n(1, static_cast<char>('1' + rnd.between(0, 8)));
            for (int i = 0; i < 17; ++i)
                n += static_cast<char>('0' + rnd.between(0, 9));
            if (numbers.insert(n).second)
                return n;
        }
    };
    auto newNick = [&] {
        for (;;) {
            std::string nick = nickStems[rnd.between(0, std::size(nickStems) - 1)];
            if (rnd.between(0, 2) != 0 || nick.back() == '_')
                nick += std::to_string(rnd.between(1, 9999));
            if (nicks.insert(nick).second)
                return nick;
        }
    };

    auto add = [&](OrderKind kind, int count) {
        for (int i = 0; i < count; ++i) {
            Order o;
            o.number = newNumber();
            o.kind = kind;
            o.rated = kind == OrderKind::sellerRated;
            o.buyerNick = newNick();
            // Each kind gets one deal minutes old and one beyond the rating window.
            if (i == 0)
                o.offsetSeconds = rnd.between(120, 3000);
            else if (i == 1)
                o.offsetSeconds = ratingWindowSeconds + rnd.between(3600, 36 * 3600);
            else
                o.offsetSeconds = rnd.between(600, ratingWindowSeconds - 600);
            o.itemTitle = itemTitles[rnd.between(0, std::size(itemTitles) - 1)];
            o.priceCents = static_cast<int>(rnd.between(990, 59900));
            orders.push_back(std::move(o));
        }
    };
    add(OrderKind::bothUnrated, counts.bothUnrated);
    add(OrderKind::buyerRated, counts.buyerRated);
    add(OrderKind::sellerRated, counts.sellerRated);

    // The unusual nicks go to orders that a query lists.
    if (counts.bothUnrated > 2)
        orders[static_cast<std::size_t>(rnd.between(2, counts.bothUnrated - 1))].buyerNick = emptyNick;
    if (counts.bothUnrated > 3) {
        for (;;) {
            auto& o = orders[static_cast<std::size_t>(rnd.between(2, counts.bothUnrated - 1))];
            if (!o.buyerNick.empty()) {
                o.buyerNick = astralNick;
                break;
            }
        }
    }
    int listed = counts.bothUnrated + counts.buyerRated;
    for (int left = std::min(counts.noDealTime, listed); left > 0;) {
        auto& o = orders[static_cast<std::size_t>(rnd.between(0, listed - 1))];
        if (o.hasDealTime) {
            o.hasDealTime = false;
            --left;
        }
    }

    for (auto& o : orders)
        o.items = {OrderItem{o.itemTitle, {}, {}}};
    // Drawn apart from the rest, so a seed's orders stay as they were whatever this count is.
    Random more(counts.seed ^ 0x6d756c7469ULL);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < static_cast<std::size_t>(listed); ++i)
        if (orders[i].offsetSeconds < ratingWindowSeconds - 3600)
            open.push_back(i);
    for (int n = 0; n < counts.severalItems && !open.empty(); ++n) {
        const auto pick = static_cast<std::size_t>(more.between(0, static_cast<long long>(open.size()) - 1));
        Order& o = orders[open[pick]];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
        const int count = n % 2 == 0 ? 2 : 3;
        while (static_cast<int>(o.items.size()) < count)
            o.items.push_back({itemTitles[more.between(0, std::size(itemTitles) - 1)], {}, {}});
    }

    for (auto& o : orders)
        o.dealTime = formatMarketTime(now - static_cast<std::time_t>(o.offsetSeconds));
    std::stable_sort(orders.begin(), orders.end(),
                     [](const Order& a, const Order& b) { return a.offsetSeconds < b.offsetSeconds; });
    return orders;
}

std::uint64_t accountSeed(std::uint64_t seed, int index) {
    if (index == 0)
        return seed;
    return Random(seed ^ (0x6163636f756e74ULL * static_cast<std::uint64_t>(index))).next();
}

Order addedOrder(std::string number, OrderKind kind, long long offsetSeconds, std::time_t resetTime,
                 std::uint64_t draw) {
    Random rnd(draw);
    Order o;
    o.number = std::move(number);
    o.kind = kind;
    o.rated = kind == OrderKind::sellerRated;
    o.buyerNick = std::string(nickStems[rnd.between(0, std::size(nickStems) - 1)]) +
                  std::to_string(rnd.between(1, 9999));
    o.offsetSeconds = offsetSeconds;
    o.dealTime = formatMarketTime(resetTime - static_cast<std::time_t>(offsetSeconds));
    o.itemTitle = itemTitles[rnd.between(0, std::size(itemTitles) - 1)];
    o.priceCents = static_cast<int>(rnd.between(990, 59900));
    o.items = {OrderItem{o.itemTitle, {}, {}}};
    return o;
}

long long offsetForTimeLeft(long long secondsLeft, std::time_t resetTime, std::time_t now) {
    // The window closes at resetTime - offset + ratingWindowSeconds, which is to be now + secondsLeft.
    return static_cast<long long>(resetTime - now) + ratingWindowSeconds - secondsLeft;
}

} // namespace marketsim
