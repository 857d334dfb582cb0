// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the requests made outside the browser in the browser's signed-in state: every cookie the
// engine's store adds or removes goes into the process's cookie jar, and cookies set on the
// answers to our own requests go back into the engine's store.
//
// The engine does not report the cookies a profile kept on disk when it loads them after a restart,
// so the bridge starts from a read of the profile's cookie database, made before the engine opens it.
//
// One bridge per browser profile. Only the shown shop's bridge is attached to the process's jar; the
// others keep their profile's cookies to themselves, and hand them all over when they are attached.
// A shop collected out of sight travels with a jar of its bridge's own.
#include "fetch/cookiejar.h"

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

class QWebEngineCookieStore;
class QWebEngineProfile;

namespace quelbrin {

class CookieBridge : public QObject {
    Q_OBJECT
public:
    // Construct before the profile loads its first page, so that no cookie is missed. Attached
    // from the start unless said otherwise.
    explicit CookieBridge(QWebEngineProfile* profile, bool attached = true, QObject* parent = nullptr);
    ~CookieBridge() override;

    // The jar is emptied and then holds this profile's cookies alone, and cookies that answers set
    // go to this profile.
    void attach();
    // The jar is left to another profile's bridge; this one goes on recording its own cookies.
    void detach();
    bool attached() const { return attached_; }
    // A jar of this profile's cookies alone, kept in step with it from now on, whose answers' cookies
    // go to this profile whether attached or not.
    std::shared_ptr<CookieJar> ownJar();

private:
    using Key = std::tuple<std::string, std::string, std::string>; // domain, path, name

    void mirrorAdded(const QNetworkCookie& cookie);
    void mirrorRemoved(const QNetworkCookie& cookie);
    void giveToBrowser(const std::vector<ResponseCookie>& cookies);
    // The listener for a jar's answers, which hands them over on our thread; for the process's jar
    // only while this bridge is still attached when they arrive.
    CookieJar::ResponseCookieListener listener(bool whileAttached);

    QPointer<QWebEngineCookieStore> store_;
    bool attached_ = false;
    std::map<Key, JarCookie> known_;
    std::shared_ptr<CookieJar> ownJar_;
};

} // namespace quelbrin
