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

} // namespace

ShopList readShops(const QSettings& settings, const QString& dataFolder) {
    std::vector<Shop> shops;
    const QStringList order = settings.value(QStringLiteral("shops/order")).toStringList();
    for (const QString& entry : order) {
        bool ok = false;
        const int number = entry.toInt(&ok);
        if (!ok || number <= 0)
            continue;
        Shop shop;
        shop.number = number;
        shop.sellerId = settings.value(shopKey(number, "sellerId")).toString().toStdString();
        shop.nick = settings.value(shopKey(number, "nick")).toString().toStdString();
        shop.picture = settings.value(shopKey(number, "picture")).toByteArray().toStdString();
        const QString folder = settings.value(shopKey(number, "profileFolder")).toString();
        shop.profileFolder = isPlainRelative(folder) ? folder.toStdString() : ShopList::folderFor(number);
        shops.push_back(std::move(shop));
    }
    ShopList list(std::move(shops), settings.value(QStringLiteral("shops/shown")).toInt());
    if (!list.empty())
        return list;
    Shop first;
    first.number = 1;
    first.profileFolder = QDir(dataFolder).exists(QLatin1String(singleShopProfileFolder))
                              ? singleShopProfileFolder
                              : ShopList::folderFor(1);
    return ShopList({first}, 1);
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
