// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A browser profile's kept cookies, recorded next to the profile's own files. After a restart the
// engine loads the cookies it kept without reporting them (no cookieAdded, and loadAllCookies()
// drops what it fetched), so this record is how our own requests get them back.
#include "fetch/cookiejar.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quelbrin {

class KeptCookies {
public:
    explicit KeptCookies(QString file) : file_(std::move(file)) {}

    // The recorded cookies still alive at now (seconds since 1970); none when there is no record
    // or it cannot be read.
    std::vector<JarCookie> load(std::int64_t now) const;
    // Replaces the record; false when it could not be written, and the old one stays.
    bool save(const std::vector<JarCookie>& cookies) const;

private:
    QString file_;
};

} // namespace quelbrin
