// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of shops as the settings file keeps it, under [shops].
#include "shops/shoplist.h"

#include <QString>
#include <QStringList>

class QSettings;

namespace quelbrin {

// The profile folder the program used before it knew several shops, relative to the data folder.
inline constexpr const char* singleShopProfileFolder = "browser";

// What the status says when the kept shops could not all be read.
inline constexpr const char* shopsDamagedText = "店铺设置无法读取，已保留所有店铺的登录信息";

struct ShopsRead {
    ShopList list;
    // The kept shops could not be read whole: shops were taken from the profile folders on disk.
    bool damaged = false;
};

// The shops kept in the settings. With none kept, one shop: the profile an earlier version left in
// dataFolder, so its sign-in is kept, or else a fresh one. A shop's profile folder on disk that the
// settings do not name, and that no removal left behind, is kept as a shop of its own: a sign-in
// is never lost to a settings file that could not be read.
ShopsRead readShops(const QSettings& settings, const QString& dataFolder);
void writeShops(QSettings& settings, const ShopList& shops);

// Profile folders, relative to the data folder, whose shop the seller removed or the program merged
// away, and which are still to be deleted once the engine lets go of them. Kept apart from the shops,
// so that only these are ever deleted.
QStringList foldersToRemove(const QSettings& settings);
void setFoldersToRemove(QSettings& settings, const QStringList& folders);

} // namespace quelbrin
