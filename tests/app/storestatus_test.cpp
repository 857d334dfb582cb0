// SPDX-License-Identifier: GPL-3.0-or-later
// A store file that cannot be used never stops the program: the window opens, and the status bar
// says where a damaged file went, that a newer version's file is not written, or that nothing is
// kept this time.
#include "../store/storefiles.h"
#include "../support/userfolders.h"
#include "app/session.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"
#include "shell/statusstrip.h"
#include "store/orderstore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

#include <filesystem>
#include <optional>

using namespace quelbrin;

class StoreStatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDamagedFileIsSetAsideAndTheStatusSaysWhere() {
        const test::UserFolders folders;
        const QString folder = Session::dataFolder();
        QVERIFY(QDir().mkpath(folder));
        const std::string path = (folder + QStringLiteral("/orders.sqlite3")).toStdString();
        testing::writeBytes(path, std::string(8192, 'x') + "this is no database at all");
        const std::string before = testing::fileBytes(path);

        QStringList calls;
        Session session(test::RecordingFlow::factory(calls));
        const QString status = session.mainWindow().statusBar().partText(1);
        QVERIFY2(status.startsWith(QStringLiteral("订单存档已损坏，已改名为")), qPrintable(status));
        const QString prefix = QString::fromStdString(path) + QStringLiteral(".unusable-");
        const qsizetype at = status.indexOf(prefix);
        QVERIFY2(at > 0, qPrintable(status));
        const QString setAside = status.mid(at, status.indexOf(u'，', at) - at);
        QCOMPARE(testing::fileBytes(setAside.toStdString()), before);
        QVERIFY(std::filesystem::exists(path)); // the fresh one
    }

    void aFileFromANewerVersionIsLeftAsItIsAndNotWritten() {
        const test::UserFolders folders;
        const QString folder = Session::dataFolder();
        QVERIFY(QDir().mkpath(folder));
        const std::string path = (folder + QStringLiteral("/orders.sqlite3")).toStdString();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const std::string later =
            "CREATE TABLE later(x); PRAGMA user_version=" + std::to_string(OrderStore::schemaVersion + 1);
        sqlite3_exec(db, later.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const std::string before = testing::fileBytes(path);
        {
            QStringList calls;
            Session session(test::RecordingFlow::factory(calls));
            QCOMPARE(session.mainWindow().statusBar().partText(1),
                     QStringLiteral("订单存档来自更新的版本，本次不写入"));
        }
        QVERIFY(testing::fileBytes(path) == before);
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.unusable-*")}, QDir::Files).isEmpty());
    }

    void aFolderThatCannotBeWrittenKeepsTheOrdersInMemoryAndSaysSo() {
        const test::UserFolders folders;
        const QString folder = Session::dataFolder();
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        std::optional<testing::FolderPermissionsBind> bind(std::in_place);
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls));
        bind.reset();
        QCOMPARE(session.mainWindow().statusBar().partText(1),
                 QStringLiteral("订单存档无法写入，本次取到的订单只留在内存中"));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/orders.sqlite3")));
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_MAIN(StoreStatusTest)
#include "storestatus_test.moc"
