// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cookies a browser profile kept on disk, read once from the engine's own cookie database
// before the engine opens it. After a restart the engine loads them without reporting them (no
// cookieAdded, and loadAllCookies() drops what it fetched), so this is how our own requests get
// them back.
#include "fetch/cookiejar.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quelbrin {

// The cookies in storagePath's cookie database still alive at now (seconds since 1970), session
// cookies included. None when the file is missing, locked or unreadable; it is never written or
// made. Cookies whose value is only stored encrypted are left out: we could not send them.
std::vector<JarCookie> readEngineCookies(const QString& storagePath, std::int64_t now);

} // namespace quelbrin
