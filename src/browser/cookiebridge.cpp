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

CookieBridge::CookieBridge(QWebEngineProfile* profile, bool attached, QObject* parent)
    : QObject(parent), store_(profile ? profile->cookieStore() : nullptr) {
    if (!store_)
        return;
    for (JarCookie& cookie : keptCookiesOf(profile))
        known_[Key{cookie.domain, cookie.path, cookie.name}] = std::move(cookie);
    connect(store_, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::mirrorAdded);
    connect(store_, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::mirrorRemoved);
    if (attached)
        attach();
}

CookieBridge::~CookieBridge() {
    detach();
    // The jar may outlive the bridge in a late worker's hands.
    if (ownJar_)
        ownJar_->setResponseCookieListener({});
}

CookieJar::ResponseCookieListener CookieBridge::listener(bool whileAttached) {
    return [this, whileAttached](const std::vector<ResponseCookie>& cookies) {
        // Called on the transfer's thread; the store is only touched on ours.
        QMetaObject::invokeMethod(
            this,
            [this, whileAttached, cookies] {
                if (!whileAttached || attached_)
                    giveToBrowser(cookies);
            },
            Qt::QueuedConnection);
    };
}

std::shared_ptr<CookieJar> CookieBridge::ownJar() {
    if (ownJar_ || !store_)
        return ownJar_;
    ownJar_ = std::make_shared<CookieJar>();
    for (const auto& [key, cookie] : known_)
        ownJar_->addCookie(cookie);
    ownJar_->setResponseCookieListener(listener(false));
    return ownJar_;
}

void CookieBridge::attach() {
    if (!store_ || attached_)
        return;
    attached_ = true;
    CookieJar& jar = CookieJar::instance();
    jar.clear();
    for (const auto& [key, cookie] : known_)
        jar.addCookie(cookie);
    jar.setResponseCookieListener(listener(true));
}

void CookieBridge::detach() {
    if (!attached_)
        return;
    attached_ = false;
    CookieJar::instance().setResponseCookieListener({});
}

void CookieBridge::mirrorAdded(const QNetworkCookie& cookie) {
    if (cookie.domain().isEmpty())
        return;
    JarCookie jar = jarCookieOf(cookie);
    known_[Key{jar.domain, jar.path, jar.name}] = jar;
    if (attached_)
        CookieJar::instance().addCookie(jar);
    if (ownJar_)
        ownJar_->addCookie(jar);
}

void CookieBridge::mirrorRemoved(const QNetworkCookie& cookie) {
    if (cookie.domain().isEmpty())
        return;
    const JarCookie jar = jarCookieOf(cookie);
    known_.erase(Key{jar.domain, jar.path, jar.name});
    if (attached_)
        CookieJar::instance().removeCookie(jar);
    if (ownJar_)
        ownJar_->removeCookie(jar);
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
