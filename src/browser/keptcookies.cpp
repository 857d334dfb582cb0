// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/keptcookies.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace quelbrin {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

std::vector<JarCookie> KeptCookies::load(std::int64_t now) const {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    std::vector<JarCookie> cookies;
    for (const QJsonValue& each : document.array()) {
        const QJsonObject object = each.toObject();
        JarCookie cookie;
        cookie.domain = object.value(QLatin1String("domain")).toString().toStdString();
        cookie.hostOnly = object.value(QLatin1String("hostOnly")).toBool(true);
        cookie.path = object.value(QLatin1String("path")).toString(QStringLiteral("/")).toStdString();
        cookie.secure = object.value(QLatin1String("secure")).toBool();
        cookie.httpOnly = object.value(QLatin1String("httpOnly")).toBool();
        cookie.expires = object.value(QLatin1String("expires")).toInteger();
        cookie.name = object.value(QLatin1String("name")).toString().toStdString();
        cookie.value = object.value(QLatin1String("value")).toString().toStdString();
        if (cookie.domain.empty() || cookie.name.empty() || (cookie.expires != 0 && cookie.expires <= now))
            continue;
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

bool KeptCookies::save(const std::vector<JarCookie>& cookies) const {
    QJsonArray array;
    for (const JarCookie& cookie : cookies)
        array.append(QJsonObject{{QLatin1String("domain"), text(cookie.domain)},
                                 {QLatin1String("hostOnly"), cookie.hostOnly},
                                 {QLatin1String("path"), text(cookie.path)},
                                 {QLatin1String("secure"), cookie.secure},
                                 {QLatin1String("httpOnly"), cookie.httpOnly},
                                 {QLatin1String("expires"), static_cast<qint64>(cookie.expires)},
                                 {QLatin1String("name"), text(cookie.name)},
                                 {QLatin1String("value"), text(cookie.value)}});
    QSaveFile file(file_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Sign-in secrets: for the user alone, like the engine's own files.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace quelbrin
