// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user: a second start brings the first window forward and ends; a lock left by a
// program that was killed does not keep the next one out.
#include "../support/userfolders.h"
#include "app/singleinstance.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace quelbrin;

namespace {

QString self;

int exitCodeOf(SingleInstance::Claim claim) {
    switch (claim) {
    case SingleInstance::Claim::first:
        return 2;
    case SingleInstance::Claim::forwarded:
        return 0;
    case SingleInstance::Claim::unanswered:
        return 1;
    }
    return 3;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    test::UserFolders folders_;

    // Starts this program again as a later start of the program; its claim as exit code.
    int secondStart(const QString& folder) {
        QProcess second;
        second.start(self, {QStringLiteral("--second"), folder});
        // The first answers from this event loop, so it must keep running meanwhile.
        if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

private Q_SLOTS:
    void theDefaultFolderIsTheUsersRuntimeFolder() {
        QCOMPARE(SingleInstance::defaultFolder(),
                 QString::fromStdString(folders_.root() + "/run/quelbrin-simulator"));
    }

    void aSecondStartBringsTheFirstWindowForwardAndEnds() {
        const QString folder = QString::fromStdString(folders_.root() + "/one");
        SingleInstance first(folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        QCOMPARE(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions{});
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        connect(&first, &SingleInstance::activationRequested, &window, [&window] { bringToFront(window); });
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        QCOMPARE(secondStart(folder), exitCodeOf(SingleInstance::Claim::forwarded));
        QCOMPARE(asked.count(), 1);
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());

        // And again: the first keeps listening.
        QCOMPARE(secondStart(folder), exitCodeOf(SingleInstance::Claim::forwarded));
        QCOMPARE(asked.count(), 2);
    }

    // The first start holds the lock but is still busy bringing its window up (its event loop
    // not running yet): the second is answered at once, and the first window comes forward as
    // soon as the first start runs its loop.
    void aSecondStartDuringASlowFirstStartRaisesTheFirstWindow() {
        const QString folder = QString::fromStdString(folders_.root() + "/slow");
        SingleInstance first(folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::first);
        QWidget window;
        window.resize(300, 200);
        connect(&first, &SingleInstance::activationRequested, &window, [&window] { bringToFront(window); });

        QProcess second;
        second.start(self, {QStringLiteral("--second"), folder});
        // Blocks this thread, events and all, as a slow start does.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), exitCodeOf(SingleInstance::Claim::forwarded));
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(window.isVisible());
    }

    void aLockLeftByAKilledProgramDoesNotKeepTheNextOut() {
        const QString folder = QString::fromStdString(folders_.root() + "/killed");
        const pid_t holder = fork();
        if (holder == 0) {
            execl(self.toLocal8Bit().constData(), self.toLocal8Bit().constData(), "--hold",
                  folder.toLocal8Bit().constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        QVERIFY(holder > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/quelbrin.socket")), 20000);
        kill(holder, SIGKILL);
        int status = 0;
        waitpid(holder, &status, 0);

        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::first);
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QCOMPARE(secondStart(folder), exitCodeOf(SingleInstance::Claim::forwarded));
        QCOMPARE(asked.count(), 1);
    }
};

int main(int argc, char* argv[]) {
    self = QString::fromLocal8Bit(argv[0]);
    if (argc == 3 && (qstrcmp(argv[1], "--second") == 0 || qstrcmp(argv[1], "--hold") == 0)) {
        QCoreApplication application(argc, argv);
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        const SingleInstance::Claim claim = instance.claim();
        if (qstrcmp(argv[1], "--hold") == 0 && claim == SingleInstance::Claim::first)
            return QCoreApplication::exec();
        return exitCodeOf(claim);
    }
    QApplication application(argc, argv);
    self = QCoreApplication::applicationFilePath();
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "singleinstance_test.moc"
