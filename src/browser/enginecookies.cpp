// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/enginecookies.h"

#include "store/sqliteuri.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

namespace quelbrin {
namespace {

// The engine counts microseconds from 1601-01-01 UTC.
constexpr std::int64_t secondsFrom1601To1970 = 11644473600;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

std::string textAt(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

} // namespace

std::vector<JarCookie> readEngineCookies(const QString& storagePath, std::int64_t now) {
    if (storagePath.isEmpty())
        return {};
    // Read-only and never created: the file is the engine's, and a missing one means no cookies.
    const std::string uri =
        "file:" + sqliteUriPath((storagePath + QStringLiteral("/Cookies")).toStdString()) + "?mode=ro";
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const std::unique_ptr<sqlite3, CloseDatabase> db(opened);
    if (rc != SQLITE_OK)
        return {};
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(
            db.get(),
            "SELECT host_key, path, name, value, length(encrypted_value), is_secure, is_httponly,"
            " expires_utc, is_persistent FROM cookies",
            -1, &prepared, nullptr) != SQLITE_OK)
        return {};
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> query(prepared);

    std::vector<JarCookie> cookies;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        JarCookie cookie;
        // As the engine names them: a bare host for a host-only cookie, a leading dot for a domain.
        cookie.domain = textAt(query.get(), 0);
        if (cookie.domain.empty())
            continue;
        cookie.hostOnly = !cookie.domain.starts_with('.');
        cookie.path = textAt(query.get(), 1);
        if (cookie.path.empty())
            cookie.path = "/";
        cookie.name = textAt(query.get(), 2);
        cookie.value = textAt(query.get(), 3);
        if (cookie.value.empty() && sqlite3_column_int64(query.get(), 4) > 0)
            continue;
        cookie.secure = sqlite3_column_int(query.get(), 5) != 0;
        cookie.httpOnly = sqlite3_column_int(query.get(), 6) != 0;
        const std::int64_t expiresUtc = sqlite3_column_int64(query.get(), 7);
        if (sqlite3_column_int(query.get(), 8) != 0 && expiresUtc != 0) {
            const std::int64_t expires = expiresUtc / 1000000 - secondsFrom1601To1970;
            if (expires <= now)
                continue;
            cookie.expires = std::max<std::int64_t>(1, expires);
        }
        cookies.push_back(std::move(cookie));
    }
    // A read cut short by a lock or damage gives nothing rather than part of a sign-in.
    if (step != SQLITE_DONE)
        return {};
    return cookies;
}

} // namespace quelbrin
