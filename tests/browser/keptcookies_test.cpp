// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a profile's kept cookies: what goes in comes back, and what is dead or damaged does
// not.
#include "browser/keptcookies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace quelbrin {
namespace {

constexpr std::int64_t now = 1800000000;

JarCookie cookie(std::string name, std::int64_t expires) {
    JarCookie c;
    c.domain = ".market.test";
    c.hostOnly = false;
    c.path = "/";
    c.secure = true;
    c.httpOnly = true;
    c.expires = expires;
    c.name = std::move(name);
    c.value = "v-" + c.name + " 值";
    return c;
}

bool same(const JarCookie& a, const JarCookie& b) {
    return a.domain == b.domain && a.hostOnly == b.hostOnly && a.path == b.path && a.secure == b.secure &&
           a.httpOnly == b.httpOnly && a.expires == b.expires && a.name == b.name && a.value == b.value;
}

} // namespace

class KeptCookiesTest : public QObject {
    Q_OBJECT

private slots:
    void aSavedRecordComesBackAsItWas() {
        QTemporaryDir folder;
        const KeptCookies kept(folder.filePath(QStringLiteral("kept.json")));
        JarCookie host = cookie("host", now + 60);
        host.domain = "127.0.0.1";
        host.hostOnly = true;
        host.path = "/shop";
        host.secure = false;
        host.httpOnly = false;
        const std::vector<JarCookie> saved{cookie("mk_session", now + 3600), cookie("session", 0), host};
        QVERIFY(kept.save(saved));
        const auto loaded = kept.load(now);
        QCOMPARE(loaded.size(), saved.size());
        for (std::size_t i = 0; i < saved.size(); ++i)
            QVERIFY2(same(loaded[i], saved[i]), saved[i].name.c_str());
        // Sign-in secrets: no one else on the machine reads them.
        QCOMPARE(QFile(folder.filePath(QStringLiteral("kept.json"))).permissions() & 0x0077,
                 QFileDevice::Permissions{});
    }

    void whatIsNotWorthKeepingIsLeftOut_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("expired")
            << QByteArray("[{\"domain\":\".m\",\"name\":\"old\",\"value\":\"1\",\"expires\":1700000000}, "
                          "{\"domain\":\".m\",\"name\":\"live\",\"value\":\"1\",\"expires\":1900000000}]")
            << QStringList{QStringLiteral("live")};
        QTest::newRow("expiring this second")
            << QByteArray("[{\"domain\":\".m\",\"name\":\"now\",\"value\":\"1\",\"expires\":1800000000}]")
            << QStringList{};
        QTest::newRow("no domain or no name")
            << QByteArray("[{\"name\":\"a\",\"value\":\"1\"},{\"domain\":\".m\",\"value\":\"1\"},{\"domain\":"
                          "\".m\",\"name\":\"b\"}]")
            << QStringList{QStringLiteral("b")};
        QTest::newRow("not a record") << QByteArray("<html>") << QStringList{};
        QTest::newRow("cut short") << QByteArray("[{\"domain\":\".m\",\"name\":\"a\",\"val") << QStringList{};
        QTest::newRow("an object, not a list")
            << QByteArray("{\"domain\":\".m\",\"name\":\"a\"}") << QStringList{};
    }

    void whatIsNotWorthKeepingIsLeftOut() {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, names);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("kept.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record);
        file.close();
        QStringList loaded;
        for (const JarCookie& each : KeptCookies(file.fileName()).load(now))
            loaded << QString::fromStdString(each.name);
        QCOMPARE(loaded, names);
    }

    void noRecordMeansNoCookies() {
        QTemporaryDir folder;
        QVERIFY(KeptCookies(folder.filePath(QStringLiteral("none.json"))).load(now).empty());
    }

    void aRecordThatCannotBeWrittenSaysSo() {
        QTemporaryDir folder;
        QVERIFY(
            !KeptCookies(folder.filePath(QStringLiteral("missing/kept.json"))).save({cookie("a", now + 60)}));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken")));
        QVERIFY(!KeptCookies(folder.filePath(QStringLiteral("taken"))).save({cookie("a", now + 60)}));
        QVERIFY(QDir(folder.filePath(QStringLiteral("taken"))).exists());
    }
};

} // namespace quelbrin

QTEST_GUILESS_MAIN(quelbrin::KeptCookiesTest)
#include "keptcookies_test.moc"
