// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the requests made outside the browser in the browser's signed-in state: every cookie the
// engine's store adds or removes goes into the process's cookie jar, and cookies set on the
// answers to our own requests go back into the engine's store.
#include "fetch/cookiejar.h"

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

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

private:
    void mirrorAdded(const QNetworkCookie& cookie);
    void mirrorRemoved(const QNetworkCookie& cookie);
    void giveToBrowser(const std::vector<ResponseCookie>& cookies);

    QPointer<QWebEngineCookieStore> store_;
};

} // namespace quelbrin
