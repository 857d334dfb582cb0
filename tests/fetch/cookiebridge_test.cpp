// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's sign-in cookies travel with our own requests, and cookies that our requests get
// back reach the browser: a real engine page against a loopback server.
#include "browser/cookiebridge.h"
#include "browser/enginecookies.h"
#include "fetch/cookiejar.h"
#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "localserver.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <memory>

namespace quelbrin {
namespace {

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Whether the engine has written the cookie to the profile's file, as it does lazily and at the
// latest when the profile goes away.
bool keptOnDisk(const QString& folder, const std::string& name) {
    const auto cookies = readEngineCookies(folder, QDateTime::currentSecsSinceEpoch());
    return std::any_of(cookies.begin(), cookies.end(), [&](const JarCookie& c) { return c.name == name; });
}

// Requests made outside the browser for the profile of the bridge under test.
std::shared_ptr<CookieJar> testJar;

Bytes fetchWith(const std::string& address) {
    FetchOptions options;
    options.jar = testJar;
    return fetchPage(address, options);
}

Bytes readWith(const std::string& address) {
    return readPage(address, nullptr, testJar.get());
}

bool jarHolds(const std::string& nameTab) {
    const auto lines = testJar->cookieLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("\t" + nameTab) != std::string::npos;
    });
}

void signInPages(httplib::Server& server) {
    server.Get("/signin", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=s3cr3t; HttpOnly; Path=/");
        res.headers.emplace("Set-Cookie", "pref=p1; Path=/; Max-Age=3600");
        res.set_content("<html><body>signed in</body></html>", "text/html");
    });
    server.Get("/give", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "fresh=f1; Path=/");
        res.set_content("given", "text/plain");
    });
    server.Get("/check", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("cookies:" + req.get_header_value("Cookie"), "text/html");
    });
}

} // namespace

class CookieBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void cookiesGoBothWays() {
        test::LocalServer server(signInPages);
        QWebEngineProfile profile; // off the record, like a fresh start of the program
        CookieBridge bridge(&profile);
        testJar = bridge.jar();
        QWebEnginePage page(&profile);
        QStringList browserCookies;
        connect(profile.cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [&](const QNetworkCookie& cookie) { browserCookies << QString::fromUtf8(cookie.name()); });

        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(QString::fromStdString(server.base() + "/signin")));
        QVERIFY(loaded.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(jarHolds("sid\ts3cr3t") && jarHolds("pref\tp1"), 10000);

        // The session cookie is HttpOnly: only the engine's store could have told us about it.
        for (const std::string& answer :
             {text(fetchWith(server.base() + "/check")), text(readWith(server.base() + "/check"))}) {
            QVERIFY2(answer.find("sid=s3cr3t") != std::string::npos, answer.c_str());
            QVERIFY2(answer.find("pref=p1") != std::string::npos, answer.c_str());
        }

        // A cookie that the page's own script drops is dropped for our requests as well.
        page.runJavaScript(QStringLiteral("document.cookie = 'pref=; Max-Age=0; path=/'"));
        QTRY_VERIFY_WITH_TIMEOUT(!jarHolds("pref\tp1"), 10000);
        QCOMPARE(text(fetchWith(server.base() + "/check")), std::string("cookies:sid=s3cr3t"));

        // A cookie set on the answer to our own request reaches the browser and its next page load.
        QCOMPARE(text(fetchWith(server.base() + "/give")), std::string("given"));
        QTRY_VERIFY_WITH_TIMEOUT(browserCookies.contains(QStringLiteral("fresh")), 10000);
        page.load(QUrl(QString::fromStdString(server.base() + "/check")));
        QVERIFY(loaded.wait(30000));
        const auto seen = server.seen();
        QCOMPARE(seen.back().target, std::string("/check"));
        const auto cookie = seen.back().headers.find("Cookie");
        QVERIFY(cookie != seen.back().headers.end());
        QVERIFY2(cookie->second.find("fresh=f1") != std::string::npos, cookie->second.c_str());
        QVERIFY2(cookie->second.find("sid=s3cr3t") != std::string::npos, cookie->second.c_str());
    }

    // 保持登录: a sign-in the profile kept on disk travels with our requests after a restart, before
    // any page has set a cookie again; what the engine did not keep does not travel either.
    void aKeptSignInTravelsAfterARestart_data() {
        QTest::addColumn<QWebEngineProfile::PersistentCookiesPolicy>("policyBefore");
        QTest::addColumn<QWebEngineProfile::PersistentCookiesPolicy>("policy");
        QTest::addColumn<bool>("sessionKept");
        QTest::newRow("persistent cookies kept") << QWebEngineProfile::AllowPersistentCookies
                                                 << QWebEngineProfile::AllowPersistentCookies << false;
        QTest::newRow("session cookies kept too")
            << QWebEngineProfile::ForcePersistentCookies << QWebEngineProfile::ForcePersistentCookies << true;
        // Session cookies a run that kept them left on disk are not loaded by one that does not.
        QTest::newRow("session cookies no longer kept") << QWebEngineProfile::ForcePersistentCookies
                                                        << QWebEngineProfile::AllowPersistentCookies << false;
    }

    void aKeptSignInTravelsAfterARestart() {
        QFETCH(QWebEngineProfile::PersistentCookiesPolicy, policyBefore);
        QFETCH(QWebEngineProfile::PersistentCookiesPolicy, policy);
        QFETCH(bool, sessionKept);
        test::LocalServer server(signInPages);
        QTemporaryDir folder;
        const auto makeProfile = [&](QWebEngineProfile::PersistentCookiesPolicy cookies) {
            auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("kept"));
            profile->setPersistentStoragePath(folder.path());
            profile->setPersistentCookiesPolicy(cookies);
            return profile;
        };
        {
            auto profile = makeProfile(policyBefore);
            CookieBridge bridge(profile.get());
            testJar = bridge.jar();
            auto page = std::make_unique<QWebEnginePage>(profile.get());
            QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
            page->load(QUrl(QString::fromStdString(server.base() + "/signin")));
            QVERIFY(loaded.wait(30000));
            QTRY_VERIFY_WITH_TIMEOUT(jarHolds("pref\tp1"), 10000);
            // A kept cookie the page drops before the restart is gone after it.
            page->runJavaScript(QStringLiteral("document.cookie = 'gone=g1; Max-Age=3600; path=/'"));
            QTRY_VERIFY_WITH_TIMEOUT(jarHolds("gone\tg1"), 10000);
            page->runJavaScript(QStringLiteral("document.cookie = 'gone=; Max-Age=0; path=/'"));
            QTRY_VERIFY_WITH_TIMEOUT(!jarHolds("gone\tg1"), 10000);
            page.reset();
        }
        // As after a real restart, the first run's profile is gone and its cookies are on disk.
        QTRY_VERIFY_WITH_TIMEOUT(keptOnDisk(folder.path(), "pref"), 30000);
        QVERIFY(!keptOnDisk(folder.path(), "gone"));
        // The engine writes session cookies down under either policy, and leaves them out when it
        // loads unless told to keep them: the file alone does not say what the browser will send.
        QVERIFY(keptOnDisk(folder.path(), "sid"));
        auto profile = makeProfile(policy);
        CookieBridge bridge(profile.get());
        testJar = bridge.jar();
        // The browser itself sends them.
        QWebEnginePage page(profile.get());
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(QString::fromStdString(server.base() + "/check")));
        QVERIFY(loaded.wait(30000));
        const auto seen = server.seen();
        const auto browserSent = seen.back().headers.find("Cookie");
        QVERIFY(browserSent != seen.back().headers.end());
        QVERIFY2(browserSent->second.find("pref=p1") != std::string::npos, browserSent->second.c_str());
        QCOMPARE(browserSent->second.find("sid=s3cr3t") != std::string::npos, sessionKept);
        QVERIFY2(browserSent->second.find("gone=") == std::string::npos, browserSent->second.c_str());

        QTRY_VERIFY_WITH_TIMEOUT(jarHolds("pref\tp1"), 10000);
        const std::string answer = text(fetchWith(server.base() + "/check"));
        QVERIFY2(answer.find("pref=p1") != std::string::npos, answer.c_str());
        QCOMPARE(answer.find("sid=s3cr3t") != std::string::npos, sessionKept);
        QVERIFY2(answer.find("gone=") == std::string::npos, answer.c_str());
    }

    // Two shops' profiles: each profile's jar carries its own sign-in alone, and what an answer to a
    // request made with it sets reaches that profile alone, whichever was signed in last.
    void eachProfileTravelsWithItsOwnJar() {
        test::LocalServer server([](httplib::Server& s) {
            s.Get("/signin", [](const httplib::Request& req, httplib::Response& res) {
                res.set_header("Set-Cookie", "sid=" + req.get_param_value("as") + "; HttpOnly; Path=/");
                res.set_content("<html><body>signed in</body></html>", "text/html");
            });
            s.Get("/check", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content("cookies:" + req.get_header_value("Cookie"), "text/html");
            });
            s.Get("/renew", [](const httplib::Request&, httplib::Response& res) {
                res.set_header("Set-Cookie", "sid=two-renewed; HttpOnly; Path=/");
                res.set_content("renewed", "text/plain");
            });
        });
        QWebEngineProfile first(QStringLiteral("first-shop"));
        QWebEngineProfile second(QStringLiteral("second-shop"));
        first.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        second.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        CookieBridge firstBridge(&first);
        CookieBridge secondBridge(&second);
        const auto signIn = [&](QWebEngineProfile& profile, const char* as) {
            auto page = std::make_unique<QWebEnginePage>(&profile);
            QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
            page->load(QUrl(QString::fromStdString(server.base() + "/signin?as=" + as)));
            QVERIFY(loaded.wait(30000));
        };
        const auto check = [&](const CookieBridge& bridge) {
            testJar = bridge.jar();
            return text(fetchWith(server.base() + "/check"));
        };

        signIn(first, "one");
        QTRY_COMPARE_WITH_TIMEOUT(check(firstBridge), std::string("cookies:sid=one"), 10000);
        QCOMPARE(check(secondBridge), std::string("cookies:"));
        signIn(second, "two");
        QTRY_COMPARE_WITH_TIMEOUT(check(secondBridge), std::string("cookies:sid=two"), 10000);
        QCOMPARE(check(firstBridge), std::string("cookies:sid=one"));
        QCOMPARE(text(readWith(server.base() + "/check")), std::string("cookies:sid=one"));

        // The second shop's session renewed on an answer: its profile and its jar take it, the first
        // shop's keep their own.
        QStringList firstGot;
        QStringList secondGot;
        connect(first.cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [&](const QNetworkCookie& cookie) { firstGot << QString::fromUtf8(cookie.value()); });
        connect(second.cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [&](const QNetworkCookie& cookie) { secondGot << QString::fromUtf8(cookie.value()); });
        testJar = secondBridge.jar();
        QCOMPARE(text(readWith(server.base() + "/renew")), std::string("renewed"));
        QTRY_VERIFY_WITH_TIMEOUT(secondGot.contains(QStringLiteral("two-renewed")), 10000);
        QCOMPARE(check(secondBridge), std::string("cookies:sid=two-renewed"));
        QCOMPARE(check(firstBridge), std::string("cookies:sid=one"));
        QVERIFY(firstGot.isEmpty());
        // The browser of the second shop sends it too.
        QWebEnginePage page(&second);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(QString::fromStdString(server.base() + "/check")));
        QVERIFY(loaded.wait(30000));
        const auto seen = server.seen();
        const auto sent = seen.back().headers.find("Cookie");
        QVERIFY(sent != seen.back().headers.end());
        QCOMPARE(sent->second, std::string("sid=two-renewed"));
    }
};

} // namespace quelbrin

QTEST_MAIN(quelbrin::CookieBridgeTest)
#include "cookiebridge_test.moc"
