// SPDX-License-Identifier: GPL-3.0-or-later
#include "shops/shopsettings.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace quelbrin {

namespace {

// QSettings' own arrays would leave entries of a longer old list behind; one group per shop does not.
QString shopKey(int number, const char* field) {
    return QStringLiteral("shops/%1/%2").arg(number).arg(QLatin1String(field));
}

// A folder from the settings file is used only below the data folder, whatever was written there.
bool isPlainRelative(const QString& folder) {
    if (folder.isEmpty() || QDir::isAbsolutePath(folder))
        return false;
    const QStringList parts = folder.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& p) {
        return p.isEmpty() || p == QLatin1String("..") || p == QLatin1String(".");
    });
}

// The numbered shop folders below dataFolder/shops.
std::vector<int> shopFoldersOnDisk(const QString& dataFolder) {
    std::vector<int> numbers;
    const QDir folders(dataFolder + QStringLiteral("/shops"));
    for (const QString& name : folders.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool numbered = false;
        const int number = name.toInt(&numbered);
        if (numbered && number > 0 && name == QString::number(number))
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

constexpr const char* removeKey = "shopFolders/toRemove";

} // namespace

QStringList foldersToRemove(const QSettings& settings) {
    return settings.value(QLatin1String(removeKey)).toStringList();
}

void setFoldersToRemove(QSettings& settings, const QStringList& folders) {
    if (folders.isEmpty())
        settings.remove(QLatin1String(removeKey));
    else
        settings.setValue(QLatin1String(removeKey), folders);
}

ShopsRead readShops(const QSettings& settings, const QString& dataFolder) {
    std::vector<Shop> shops;
    bool damaged = settings.status() == QSettings::FormatError;
    const QStringList order = settings.value(QStringLiteral("shops/order")).toStringList();
    // Something of the group is there, but not the list that says which shops it holds.
    const QStringList keys = settings.allKeys();
    const bool groupThere = std::any_of(
        keys.begin(), keys.end(), [](const QString& key) { return key.startsWith(QLatin1String("shops/")); });
    if (groupThere && order.isEmpty())
        damaged = true;
    std::vector<int> listed;
    for (const QString& entry : order) {
        bool ok = false;
        const int number = entry.toInt(&ok);
        if (!ok || number <= 0 || std::find(listed.begin(), listed.end(), number) != listed.end()) {
            damaged = true;
            continue;
        }
        listed.push_back(number);
        Shop shop;
        shop.number = number;
        shop.sellerId = settings.value(shopKey(number, "sellerId")).toString().toStdString();
        shop.nick = settings.value(shopKey(number, "nick")).toString().toStdString();
        shop.picture = settings.value(shopKey(number, "picture")).toByteArray().toStdString();
        const QString folder = settings.value(shopKey(number, "profileFolder")).toString();
        shop.profileFolder = isPlainRelative(folder) ? folder.toStdString() : ShopList::folderFor(number);
        shops.push_back(std::move(shop));
    }
    // A folder of a shop the settings lost keeps its sign-in as a shop of its own, named again at
    // its first sign-in.
    const QStringList leaving = foldersToRemove(settings);
    for (const int number : shopFoldersOnDisk(dataFolder)) {
        const std::string folder = ShopList::folderFor(number);
        const bool held = std::any_of(shops.begin(), shops.end(), [&](const Shop& shop) {
            return shop.number == number || shop.profileFolder == folder;
        });
        const QString own = QStringLiteral("shops/%1").arg(number);
        if (held || leaving.contains(own))
            continue;
        Shop found;
        found.number = number;
        found.profileFolder = folder;
        shops.push_back(std::move(found));
        damaged = true;
    }
    ShopList list(std::move(shops), settings.value(QStringLiteral("shops/shown")).toInt());
    if (!list.empty())
        return {list, damaged};
    Shop first;
    first.number = 1;
    first.profileFolder = QDir(dataFolder).exists(QLatin1String(singleShopProfileFolder))
                              ? singleShopProfileFolder
                              : ShopList::folderFor(1);
    return {ShopList({first}, 1), damaged};
}

void writeShops(QSettings& settings, const ShopList& shops) {
    settings.remove(QStringLiteral("shops"));
    QStringList order;
    for (const Shop& shop : shops.shops()) {
        order << QString::number(shop.number);
        settings.setValue(shopKey(shop.number, "sellerId"), QString::fromStdString(shop.sellerId));
        settings.setValue(shopKey(shop.number, "nick"), QString::fromStdString(shop.nick));
        settings.setValue(shopKey(shop.number, "profileFolder"), QString::fromStdString(shop.profileFolder));
        if (!shop.picture.empty())
            settings.setValue(shopKey(shop.number, "picture"), QByteArray::fromStdString(shop.picture));
    }
    settings.setValue(QStringLiteral("shops/order"), order);
    settings.setValue(QStringLiteral("shops/shown"), shops.shown());
}

} // namespace quelbrin
