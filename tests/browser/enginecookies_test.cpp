// SPDX-License-Identifier: GPL-3.0-or-later
// The cookies a profile kept, read from a cookie database shaped as the engine writes it: what the
// engine would load comes back as the jar needs it, and a file we cannot use gives nothing and is
// left as it was.
#include "browser/enginecookies.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quelbrin {

// One row of the engine's cookie table, as far as it matters here.
struct Row {
    QByteArray host;
    QByteArray path;
    QByteArray name;
    QByteArray value;
    QByteArray encrypted;
    bool secure;
    bool httpOnly;
    qint64 expiresUtc;
    bool persistent;
};

} // namespace quelbrin

Q_DECLARE_METATYPE(quelbrin::Row)

namespace quelbrin {
namespace {

constexpr std::int64_t now = 1800000000;

// The engine's time: microseconds since 1601-01-01 UTC.
qint64 engineTime(std::int64_t secondsSince1970) {
    return (secondsSince1970 + 11644473600) * 1000000;
}

// The cookie table as the engine (Qt WebEngine 6.4, cookie database version 17) makes it.
constexpr const char* engineSchema =
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "INSERT INTO meta VALUES('version', '17'), ('last_compatible_version', '17');"
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT "
    "NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT "
    "NULL,expires_utc "
    "INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT "
    "NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite "
    "INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,is_same_party INTEGER NOT "
    "NULL);"
    "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, name, path);";

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

Database openForWriting(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return Database(db);
}

bool writeCookies(const QString& file, const std::vector<Row>& rows) {
    const Database db = openForWriting(file);
    if (sqlite3_exec(db.get(), engineSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const Row& row : rows) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db.get(),
            "INSERT INTO cookies(creation_utc, host_key, top_frame_site_key, name, value,"
            " encrypted_value, path, expires_utc, is_secure, is_httponly, last_access_utc,"
            " has_expires, is_persistent, priority, samesite, source_scheme, source_port, is_same_party)"
            " VALUES (1, ?, '', ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 1, -1, 2, 443, 0)",
            -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, row.host.constData(), int(row.host.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.name.constData(), int(row.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.value.constData(), int(row.value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 4, row.encrypted.constData(), int(row.encrypted.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, row.path.constData(), int(row.path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, row.expiresUtc);
        sqlite3_bind_int(insert, 7, row.secure);
        sqlite3_bind_int(insert, 8, row.httpOnly);
        sqlite3_bind_int(insert, 9, row.persistent);
        sqlite3_bind_int(insert, 10, row.persistent);
        const int rc = sqlite3_step(insert);
        sqlite3_finalize(insert);
        if (rc != SQLITE_DONE)
            return false;
    }
    return true;
}

QByteArray fingerprint(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class EngineCookiesTest : public QObject {
    Q_OBJECT

private slots:
    void whatTheEngineWouldLoadComesBack_data() {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<bool>("hostOnly");
        QTest::addColumn<qint64>("expires");
        const qint64 inAnHour = engineTime(now + 3600);
        QTest::newRow("domain sign-in")
            << Row{".market.test", "/", "mk_session", "s3cr3t 值", "", true, true, inAnHour, true} << true
            << false << qint64(now + 3600);
        QTest::newRow("host-only, own path")
            << Row{"127.0.0.1", "/shop", "pref", "p1", "", false, false, inAnHour, true} << true << true
            << qint64(now + 3600);
        QTest::newRow("session, kept by the profile")
            << Row{"127.0.0.1", "/", "sid", "s1", "", false, true, 0, false} << true << true << qint64(0);
        QTest::newRow("empty value") << Row{"127.0.0.1", "/", "flag", "", "", false, false, inAnHour, true}
                                     << true << true << qint64(now + 3600);
        QTest::newRow("no path") << Row{"127.0.0.1", "", "bare", "b", "", false, false, inAnHour, true}
                                 << true << true << qint64(now + 3600);
        QTest::newRow("expired") << Row{".market.test",       "/", "old", "o", "", false, false,
                                        engineTime(now - 60), true}
                                 << false << false << qint64(0);
        QTest::newRow("expiring this second")
            << Row{".market.test", "/", "now", "n", "", false, false, engineTime(now), true} << false << false
            << qint64(0);
        QTest::newRow("encrypted only")
            << Row{".market.test", "/",  "locked", "",  QByteArray("v10\x01\x02", 5),
                   true,           true, inAnHour, true}
            << false << false << qint64(0);
    }

    void whatTheEngineWouldLoadComesBack() {
        QFETCH(Row, row);
        QFETCH(bool, comesBack);
        QFETCH(bool, hostOnly);
        QFETCH(qint64, expires);
        QTemporaryDir folder;
        // A live cookie beside the case shows the case alone is left out, not the whole file.
        const Row neighbour{".market.test", "/",   "neighbour",          "n1", "",
                            false,          false, engineTime(now + 60), true};
        QVERIFY(writeCookies(folder.filePath(QStringLiteral("Cookies")), {neighbour, row}));

        const auto cookies = readEngineCookies(folder.path(), now);
        QCOMPARE(cookies.size(), comesBack ? 2u : 1u);
        QCOMPARE(cookies.front().name, std::string("neighbour"));
        if (!comesBack)
            return;
        const JarCookie& cookie = cookies.back();
        QCOMPARE(cookie.domain, row.host.toStdString());
        QCOMPARE(cookie.hostOnly, hostOnly);
        QCOMPARE(cookie.path, row.path.isEmpty() ? std::string("/") : row.path.toStdString());
        QCOMPARE(cookie.name, row.name.toStdString());
        QCOMPARE(cookie.value, row.value.toStdString());
        QCOMPARE(cookie.secure, row.secure);
        QCOMPARE(cookie.httpOnly, row.httpOnly);
        QCOMPARE(cookie.expires, std::int64_t(expires));
        QVERIFY(!netscapeCookieLine(cookie).empty());
    }

    void aFileWeCannotUseGivesNoCookiesAndStaysAsItWas_data() {
        QTest::addColumn<QString>("fault");
        for (const char* fault : {"missing file", "damaged file", "no cookie table", "locked by the engine"})
            QTest::newRow(fault) << QString::fromLatin1(fault);
    }

    void aFileWeCannotUseGivesNoCookiesAndStaysAsItWas() {
        QFETCH(QString, fault);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Cookies"));
        const Row live{".market.test", "/", "mk_session", "s", "", true, true, engineTime(now + 3600), true};
        Database holder;
        if (fault == QStringLiteral("damaged file")) {
            QVERIFY(writeCookies(file, {live}));
            QFile damaged(file);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            QVERIFY(damaged.seek(0));
            damaged.write("not a database at all, only text");
        } else if (fault == QStringLiteral("no cookie table")) {
            holder = openForWriting(file);
            QCOMPARE(sqlite3_exec(holder.get(), "CREATE TABLE other(x)", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            holder.reset();
        } else if (fault == QStringLiteral("locked by the engine")) {
            // The engine holds its cookie file in exclusive locking mode once it has opened it.
            QVERIFY(writeCookies(file, {live}));
            holder = openForWriting(file);
            QCOMPARE(sqlite3_exec(holder.get(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
        }
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        const QByteArray bytes = fingerprint(file);

        QVERIFY(readEngineCookies(folder.path(), now).empty());

        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
        QCOMPARE(fingerprint(file), bytes);
    }

    void aProfileWithoutAFolderGivesNoCookies() { QVERIFY(readEngineCookies(QString(), now).empty()); }

    // Reading leaves no mark the engine could trip over: no journal, no change to the file.
    void readingLeavesTheFileAsItWas() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Cookies"));
        QVERIFY(writeCookies(
            file, {{".market.test", "/", "a", "1", "", false, false, engineTime(now + 60), true}}));
        const QByteArray bytes = fingerprint(file);
        QCOMPARE(readEngineCookies(folder.path(), now).size(), 1u);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Cookies")});
        QCOMPARE(fingerprint(file), bytes);
    }

    void aFolderWithUnusualCharactersIsFound() {
        QTemporaryDir parent;
        const QString odd = parent.filePath(QStringLiteral("shop 1?#%25 店"));
        QVERIFY(QDir().mkpath(odd));
        QVERIFY(writeCookies(odd + QStringLiteral("/Cookies"),
                             {{"127.0.0.1", "/", "a", "1", "", false, false, engineTime(now + 60), true}}));
        QCOMPARE(readEngineCookies(odd, now).size(), 1u);
    }
};

} // namespace quelbrin

QTEST_GUILESS_MAIN(quelbrin::EngineCookiesTest)
#include "enginecookies_test.moc"
