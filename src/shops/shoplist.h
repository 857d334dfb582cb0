// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seller's shops: each one marketplace account with a browser profile of its own. Plain data;
// where it is kept and how a switch is shown belong to the callers.
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

struct Shop {
    // Never reused, so a removed shop's folder can never be taken for a new one's.
    int number = 0;
    // Empty until the shop's identity has been picked up once.
    std::string sellerId;
    std::string nick;
    // The browser profile's folder, relative to the data folder.
    std::string profileFolder;
    // The seller's picture as the marketplace sent it; empty when none was fetched.
    std::string picture;

    bool operator==(const Shop&) const = default;
};

// What naming a shop after its identity did.
struct ShopNamed {
    int number = 0;
    // A shop that turned out to be one already known: it was dropped, and its profile folder is
    // the caller's to delete. 0 when none was.
    int dropped = 0;
};

class ShopList {
public:
    ShopList() = default;
    ShopList(std::vector<Shop> shops, int shown);

    const std::vector<Shop>& shops() const { return shops_; }
    bool empty() const { return shops_.empty(); }
    // The shop on screen; 0 when there is none.
    int shown() const { return shown_; }
    const Shop* find(int number) const;
    const Shop* findBySeller(const std::string& sellerId) const;
    // The shop behind Ctrl+1 … Ctrl+9: the first nine in their order; 0 when there is none.
    int numberAt(int position) const;

    // A new shop with a fresh profile folder, not yet named; it is shown.
    int add();
    // Records the identity picked up in a shop. A seller already known under another shop makes
    // the two one: the older shop is kept (its sign-in and settings), shown, and the newer dropped.
    ShopNamed name(int number, const std::string& sellerId, const std::string& nick);
    void setPicture(int number, std::string picture);
    // False for a shop that does not exist. Removing the shown shop shows the first one left.
    bool remove(int number);
    // False for a shop that does not exist; nothing changes then.
    bool show(int number);

    static std::string folderFor(int number);

private:
    Shop* findMutable(int number);

    std::vector<Shop> shops_;
    int shown_ = 0;
};

} // namespace quelbrin
