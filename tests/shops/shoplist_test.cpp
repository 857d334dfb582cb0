// SPDX-License-Identifier: GPL-3.0-or-later
#include "shops/shoplist.h"
#include "shops/shopsettings.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace quelbrin {
namespace {

// Shop numbers in list order, to compare whole lists at once.
std::vector<int> numbers(const ShopList& list) {
    std::vector<int> out;
    for (const Shop& shop : list.shops())
        out.push_back(shop.number);
    return out;
}

TEST(ShopList, NumbersAreNeverReusedSoARemovedShopsFolderIsNeverANewOnes) {
    ShopList list;
    EXPECT_EQ(list.add(), 1);
    EXPECT_EQ(list.add(), 2);
    EXPECT_EQ(list.add(), 3);
    EXPECT_TRUE(list.remove(3));
    EXPECT_TRUE(list.remove(2));
    EXPECT_EQ(list.add(), 2); // the highest left is 1
    EXPECT_TRUE(list.remove(1));
    // After 1 goes too, 2 is the highest left, so add gives 3; its folder is built from the
    // number, and shown moves to the new shop.
    EXPECT_EQ(list.add(), 3);
    EXPECT_EQ(list.find(3)->profileFolder, "shops/3/browser");
    EXPECT_EQ(list.shown(), 3);
}

TEST(ShopList, SigningInAsAKnownSellerMakesOneShopOfTwo) {
    ShopList list;
    const int first = list.add();
    list.name(first, "1001", "老店");
    const int second = list.add();
    // The later shop had the seller of an earlier one: the earlier number survives with the new
    // nick, the later is dropped from the list, and shown moves to the survivor.
    const ShopNamed named = list.name(second, "1001", "老店新名");
    EXPECT_EQ(named.number, first);
    EXPECT_EQ(named.dropped, second);
    EXPECT_EQ(numbers(list), std::vector<int>{first});
    EXPECT_EQ(list.shown(), first);
    EXPECT_EQ(list.find(first)->nick, "老店新名");

    // Naming a shop again with its own seller keeps it.
    EXPECT_EQ(list.name(first, "1001", "老店").dropped, 0);
    // A number not in the list gives number 0.
    EXPECT_EQ(list.name(42, "1001", "x").number, 0);
}

TEST(ShopList, RemovingTheShownShopShowsTheFirstLeft) {
    ShopList list;
    list.add();
    list.add();
    list.add();
    ASSERT_TRUE(list.show(2));
    // Removing the shown shop shows the first one left; removing or showing an absent number
    // returns false and changes nothing.
    EXPECT_TRUE(list.remove(2));
    EXPECT_EQ(list.shown(), 1);
    EXPECT_FALSE(list.remove(2));
    EXPECT_FALSE(list.show(2));
    EXPECT_EQ(list.shown(), 1);
    list.remove(1);
    list.remove(3);
    EXPECT_EQ(list.shown(), 0);
}

TEST(ShopList, ShortcutsReachTheFirstNineInTheirOrder) {
    std::vector<Shop> shops;
    for (int n : {7, 3, 5, 1, 2, 4, 6, 8, 9, 10})
        shops.push_back({n, "", "", ShopList::folderFor(n), ""});
    // Shown 0 falls back to the first shop in list order, 7.
    const ShopList list(shops, 0);
    EXPECT_EQ(list.shown(), 7);
    // Positions count from 1 in list order, not by shop number: position 1 holds shop 7, position
    // 9 holds shop 9; 0 and 10 give 0.
    EXPECT_EQ(list.numberAt(1), 7);
    EXPECT_EQ(list.numberAt(9), 9);
    EXPECT_EQ(list.numberAt(10), 0);
    EXPECT_EQ(list.numberAt(0), 0);
}

// A fresh temporary folder per case holds the INI file; the data folder path inside it is created
// only by cases that need it.
class ShopSettings : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }
    QSettings settings{folder.filePath(QStringLiteral("quelbrin.conf")), QSettings::IniFormat};
};

TEST_F(ShopSettings, WhatIsWrittenIsReadBack) {
    ShopList list;
    list.name(list.add(), "1001", "甲店");
    // A nick with a space and double quotes.
    list.name(list.add(), "2002", "乙店 \"引号\"");
    // The explicit length keeps the embedded zero byte, so binary data must survive the settings
    // file.
    list.setPicture(2, std::string("GIF89a\0\x01\xff", 9));
    list.add();
    list.show(2);
    writeShops(settings, list);
    // sync writes the file before readShops reads it back.
    settings.sync();
    const ShopList again = readShops(settings, dataFolder()).list;
    EXPECT_EQ(again.shops(), list.shops());
    EXPECT_EQ(again.shown(), 2);

    // A shorter list leaves nothing of the longer one behind.
    list.remove(3);
    writeShops(settings, list);
    EXPECT_FALSE(settings.contains(QStringLiteral("shops/3/profileFolder")));
}

TEST_F(ShopSettings, AnEarlierSingleProfileBecomesTheFirstShopWithItsSignIn) {
    // No shops settings, but a browser folder directly in the data folder: it becomes shop 1 as it
    // is, keeping its sign-in.
    ASSERT_TRUE(QDir().mkpath(dataFolder() + QStringLiteral("/browser")));
    const ShopList list = readShops(settings, dataFolder()).list;
    ASSERT_EQ(list.shops().size(), 1U);
    EXPECT_EQ(list.shops()[0].profileFolder, "browser");
    EXPECT_EQ(list.shown(), 1);
}

TEST_F(ShopSettings, AFirstStartHasOneFreshShop) {
    // Neither settings nor a folder: one shop with the standard folder for number 1.
    const ShopList list = readShops(settings, dataFolder()).list;
    ASSERT_EQ(list.shops().size(), 1U);
    EXPECT_EQ(list.shops()[0].profileFolder, "shops/1/browser");
}

TEST_F(ShopSettings, AFolderOutsideTheDataFolderIsNeverTaken) {
    struct Case {
        const char* written;
        const char* used;
    };
    // Absolute, escaping, dotted or empty values are replaced by shops/1/browser; only the
    // standard folder and the old single browser folder stand as written.
    for (const Case& c : {Case{"../../.ssh", "shops/1/browser"}, Case{"/etc", "shops/1/browser"},
                          Case{"shops/./1", "shops/1/browser"}, Case{"", "shops/1/browser"},
                          Case{"shops/1/browser", "shops/1/browser"}, Case{"browser", "browser"}}) {
        // Cleared so each case starts from just these two keys.
        settings.clear();
        settings.setValue(QStringLiteral("shops/order"), QStringList{QStringLiteral("1")});
        settings.setValue(QStringLiteral("shops/1/profileFolder"), QString::fromUtf8(c.written));
        const ShopList list = readShops(settings, dataFolder()).list;
        ASSERT_EQ(list.shops().size(), 1U) << c.written;
        EXPECT_EQ(list.shops()[0].profileFolder, c.used) << c.written;
    }
}

TEST_F(ShopSettings, AShopNamedTwiceOrBadlyIsReadOnce) {
    // Repeated, unparsable and negative entries are skipped; 5 shares seller 1001 with 2 and is
    // read as the same shop; shown 9 names no shop and falls back to 2.
    settings.setValue(QStringLiteral("shops/order"),
                      QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("x"),
                                  QStringLiteral("-1"), QStringLiteral("5")});
    settings.setValue(QStringLiteral("shops/2/sellerId"), QStringLiteral("1001"));
    settings.setValue(QStringLiteral("shops/5/sellerId"), QStringLiteral("1001"));
    settings.setValue(QStringLiteral("shops/shown"), 9);
    const ShopList list = readShops(settings, dataFolder()).list;
    EXPECT_EQ(numbers(list), std::vector<int>{2});
    EXPECT_EQ(list.shown(), 2);
}

// Settings that lost or garbled the shops: every profile folder on disk is still a shop, so no
// sign-in is lost; only a folder a removal left behind is not.
TEST_F(ShopSettings, AGarbledShopsGroupKeepsEveryShopFolder) {
    // shops/x is no numbered shop folder, and no case takes it as a shop.
    for (const char* profile : {"shops/1/browser", "shops/2/browser", "shops/4/browser", "shops/x"})
        ASSERT_TRUE(QDir().mkpath(dataFolder() + QLatin1Char('/') + QLatin1String(profile)));
    struct Case {
        const char* name;
        std::function<void(QSettings&)> write;
        std::vector<int> shops;
        bool damaged;
    };
    // Each case gives the shops expected in order and whether the read counts as damaged.
    const std::vector<Case> cases{
        {"whole",
         [](QSettings& s) {
             s.setValue(QStringLiteral("shops/order"),
                        QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
         },
         {1, 2, 4},
         false},
        {"orderGarbled",
         [](QSettings& s) {
             // A string that is no list: the order is lost, so the folders give the shops in
             // number order.
             s.setValue(QStringLiteral("shops/order"), QStringLiteral("\x01\xff@Invalid("));
             s.setValue(QStringLiteral("shops/2/sellerId"), QStringLiteral("2002"));
         },
         {1, 2, 4},
         true},
        {"orderMissing",
         [](QSettings& s) { s.setValue(QStringLiteral("shops/1/nick"), QStringLiteral("甲")); },
         {1, 2, 4},
         true},
        {"oneShopLost",
         [](QSettings& s) {
             // Listed shops come first; folders the order missed follow by number.
             s.setValue(QStringLiteral("shops/order"), QStringList{QStringLiteral("2"), QStringLiteral("x")});
         },
         {2, 1, 4},
         true},
        {"settingsGone", [](QSettings&) {}, {1, 2, 4}, true},
        {"aRemovalLeftItsFolder",
         [](QSettings& s) {
             s.setValue(QStringLiteral("shops/order"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
             // The folder marked for removal is not taken back, and the read counts as whole.
             setFoldersToRemove(s, {QStringLiteral("shops/4")});
         },
         {1, 2},
         false},
    };
    for (const Case& c : cases) {
        settings.clear();
        c.write(settings);
        const ShopsRead read = readShops(settings, dataFolder());
        EXPECT_EQ(numbers(read.list), c.shops) << c.name;
        EXPECT_EQ(read.damaged, c.damaged) << c.name;
    }
}

} // namespace
} // namespace quelbrin
