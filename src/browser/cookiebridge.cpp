// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/cookiebridge.h"

#include "browser/enginecookies.h"

#include <QDateTime>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

namespace quelbrin {
namespace {

JarCookie jarCookieOf(const QNetworkCookie& cookie) {
    // The engine names a host-only cookie by its bare host and a domain cookie with a leading dot.
    const std::string domain = cookie.domain().toStdString();
    JarCookie jar;
    jar.domain = domain;
    jar.hostOnly = !domain.starts_with('.');
    jar.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    jar.secure = cookie.isSecure();
    jar.httpOnly = cookie.isHttpOnly();
    if (!cookie.isSessionCookie())
        jar.expires = std::max<qint64>(1, cookie.expirationDate().toSecsSinceEpoch());
    jar.name = cookie.name().toStdString();
    jar.value = cookie.value().toStdString();
    return jar;
}

std::vector<JarCookie> keptCookiesOf(QWebEngineProfile* profile) {
    if (!profile || profile->isOffTheRecord() ||
        profile->persistentCookiesPolicy() == QWebEngineProfile::NoPersistentCookies)
        return {};
    std::vector<JarCookie> cookies =
        readEngineCookies(profile->persistentStoragePath(), QDateTime::currentSecsSinceEpoch());
    // The engine writes session cookies to its file under any policy, but loads them back only when
    // told to keep them.
    if (profile->persistentCookiesPolicy() != QWebEngineProfile::ForcePersistentCookies)
        std::erase_if(cookies, [](const JarCookie& cookie) { return cookie.expires == 0; });
    return cookies;
}

} // namespace

CookieBridge::CookieBridge(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), store_(profile ? profile->cookieStore() : nullptr) {
    if (!store_)
        return;
    jar_ = std::make_shared<CookieJar>();
    for (const JarCookie& cookie : keptCookiesOf(profile))
        jar_->addCookie(cookie);
    connect(store_, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::mirrorAdded);
    connect(store_, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::mirrorRemoved);
    // Called on the transfer's thread; the store is only touched on ours. The destructor takes the
    // listener away before the bridge goes, and a call still queued goes with the bridge.
    jar_->setResponseCookieListener([this](const std::vector<ResponseCookie>& cookies) {
        QMetaObject::invokeMethod(
            this, [this, cookies] { giveToBrowser(cookies); }, Qt::QueuedConnection);
    });
}

CookieBridge::~CookieBridge() {
    // The jar may outlive the bridge in a late worker's hands.
    if (jar_)
        jar_->setResponseCookieListener({});
}

void CookieBridge::mirrorAdded(const QNetworkCookie& cookie) {
    if (!cookie.domain().isEmpty())
        jar_->addCookie(jarCookieOf(cookie));
}

void CookieBridge::mirrorRemoved(const QNetworkCookie& cookie) {
    if (!cookie.domain().isEmpty())
        jar_->removeCookie(jarCookieOf(cookie));
}

void CookieBridge::giveToBrowser(const std::vector<ResponseCookie>& cookies) {
    if (!store_)
        return;
    for (const auto& each : cookies) {
        const QUrl origin(QString::fromStdString(each.address));
        // The engine judges each cookie against the address that set it, as for its own pages; a
        // cookie without a domain stays with that host alone.
        for (const QNetworkCookie& cookie :
             QNetworkCookie::parseCookies(QByteArray::fromStdString(each.setCookie)))
            store_->setCookie(cookie, origin);
    }
}

} // namespace quelbrin
