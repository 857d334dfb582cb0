// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the requests made outside the browser in a profile's signed-in state: every cookie the
// engine's store adds or removes goes into the profile's own cookie jar, and cookies set on the
// answers to requests made with that jar go back into the profile's store.
//
// The engine does not report the cookies a profile kept on disk when it loads them after a restart,
// so the bridge starts from a read of the profile's cookie database, made before the engine opens it.
//
// One bridge and one jar per browser profile: a request made for a shop carries that shop's cookies
// alone, and whatever its answer sets reaches that shop alone, whichever shop is on screen by then.
#include "fetch/cookiejar.h"

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QWebEngineCookieStore;
class QWebEngineProfile;

namespace quelbrin {

class CookieBridge : public QObject {
    Q_OBJECT
public:
    // Construct before the profile loads its first page, so that no cookie is missed.
    explicit CookieBridge(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~CookieBridge() override;

    // The profile's cookies alone, kept in step with it; null without a profile. Shared, as a late
    // worker may still hold it when the bridge is gone.
    std::shared_ptr<CookieJar> jar() const { return jar_; }

private:
    void mirrorAdded(const QNetworkCookie& cookie);
    void mirrorRemoved(const QNetworkCookie& cookie);
    void giveToBrowser(const std::vector<ResponseCookie>& cookies);

    QPointer<QWebEngineCookieStore> store_;
    std::shared_ptr<CookieJar> jar_;
};

} // namespace quelbrin
