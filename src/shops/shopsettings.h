// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of shops as the settings file keeps it, under [shops].
#include "shops/shoplist.h"

#include <QString>

class QSettings;

namespace quelbrin {

// The profile folder the program used before it knew several shops, relative to the data folder.
inline constexpr const char* singleShopProfileFolder = "browser";

// The shops kept in the settings. With none kept, one shop: the profile an earlier version left in
// dataFolder, so its sign-in is kept, or else a fresh one.
ShopList readShops(const QSettings& settings, const QString& dataFolder);
void writeShops(QSettings& settings, const ShopList& shops);

} // namespace quelbrin
