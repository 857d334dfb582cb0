// SPDX-License-Identifier: GPL-3.0-or-later
#include "shops/shoplist.h"

#include <algorithm>
#include <utility>

namespace quelbrin {

ShopList::ShopList(std::vector<Shop> shops, int shown) : shops_(std::move(shops)) {
    // Settings edited by hand or by an older version may name the same shop twice, or none.
    std::vector<Shop> unique;
    for (Shop& shop : shops_) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const Shop& kept) {
            return kept.number == shop.number || (!shop.sellerId.empty() && kept.sellerId == shop.sellerId);
        });
        if (shop.number > 0 && !seen)
            unique.push_back(std::move(shop));
    }
    shops_ = std::move(unique);
    shown_ = find(shown) ? shown : (shops_.empty() ? 0 : shops_.front().number);
}

const Shop* ShopList::find(int number) const {
    const auto it =
        std::find_if(shops_.begin(), shops_.end(), [&](const Shop& s) { return s.number == number; });
    return it == shops_.end() ? nullptr : &*it;
}

Shop* ShopList::findMutable(int number) {
    return const_cast<Shop*>(std::as_const(*this).find(number));
}

const Shop* ShopList::findBySeller(const std::string& sellerId) const {
    if (sellerId.empty())
        return nullptr;
    const auto it =
        std::find_if(shops_.begin(), shops_.end(), [&](const Shop& s) { return s.sellerId == sellerId; });
    return it == shops_.end() ? nullptr : &*it;
}

int ShopList::numberAt(int position) const {
    if (position < 1 || position > 9 || position > static_cast<int>(shops_.size()))
        return 0;
    return shops_[static_cast<std::size_t>(position - 1)].number;
}

std::string ShopList::folderFor(int number) {
    return "shops/" + std::to_string(number) + "/browser";
}

int ShopList::add() {
    int highest = 0;
    for (const Shop& shop : shops_)
        highest = std::max(highest, shop.number);
    Shop shop;
    shop.number = highest + 1;
    shop.profileFolder = folderFor(shop.number);
    shops_.push_back(shop);
    shown_ = shop.number;
    return shop.number;
}

ShopNamed ShopList::name(int number, const std::string& sellerId, const std::string& nick) {
    Shop* shop = findMutable(number);
    if (!shop)
        return {};
    const Shop* known = findBySeller(sellerId);
    if (known && known->number != number) {
        const int keep = known->number;
        findMutable(keep)->nick = nick;
        remove(number);
        shown_ = keep;
        return {keep, number};
    }
    shop->sellerId = sellerId;
    shop->nick = nick;
    return {number, 0};
}

void ShopList::setPicture(int number, std::string picture) {
    if (Shop* shop = findMutable(number))
        shop->picture = std::move(picture);
}

bool ShopList::remove(int number) {
    const auto it =
        std::find_if(shops_.begin(), shops_.end(), [&](const Shop& s) { return s.number == number; });
    if (it == shops_.end())
        return false;
    shops_.erase(it);
    if (shown_ == number)
        shown_ = shops_.empty() ? 0 : shops_.front().number;
    return true;
}

bool ShopList::show(int number) {
    if (!find(number))
        return false;
    shown_ = number;
    return true;
}

} // namespace quelbrin
