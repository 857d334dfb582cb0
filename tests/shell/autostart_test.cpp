// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/autostart.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using quelbrin::Autostart;

// Each slot with a _data sibling runs once for every row that sibling adds.
class AutostartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenValidAndRemoved_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // A plain path is written unquoted, followed by the --minimized argument.
        QTest::newRow("installed") << "/usr/bin/quelbrin"
                                   << "Exec=/usr/bin/quelbrin --minimized";
        // A path with the characters the format reserves must come back as one argument.
        QTest::newRow("reserved characters")
            << "/home/a b/$build/q\"x\\y%"
            << "Exec=\"/home/a b/\\\\$build/q\\\\\"x\\\\\\\\y%%\" --minimized";
    }
    void writtenValidAndRemoved() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The config directory passed is a "nested" subdirectory that does not exist yet, so
        // enabling must succeed without it being there first; before that nothing is written and
        // isEnabled reads false.
        const Autostart autostart(config.path() + QStringLiteral("/nested"), program);
        QVERIFY(!autostart.isEnabled());

        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
        QFile entry(autostart.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        // On failure the message shows every line of the entry joined with '|'.
        QVERIFY2(lines.contains(exec), qPrintable(lines.join(QLatin1Char('|'))));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The format check needs the validator tool; without it the rest is skipped, removal
        // checks included.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {autostart.entryPath()});
        QVERIFY(validate.waitForFinished(30000));
        // Both a zero exit and empty merged output are required, so any printed warning also fails
        // the check.
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(),
                 "the entry does not validate");

        // Written again it stays one entry; turned off it is gone, and off again is no failure.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.setEnabled(false));
        QVERIFY(!QFile::exists(autostart.entryPath()));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(false));
    }

    void switchedOffAsTheDesktopDoesReadsAsOff_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("enabled");
        // Each change is appended to the end of the written entry; whitespace around '=' still
        // counts, but the same key after another group header leaves the entry on.
        QTest::newRow("hidden") << "Hidden=true\n" << false;
        QTest::newRow("GNOME switch off") << "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("spaces around") << "Hidden = true\n" << false;
        QTest::newRow("hidden false") << "Hidden=false\n" << true;
        QTest::newRow("in another group") << "[Desktop Action x]\nHidden=true\n" << true;
    }
    void switchedOffAsTheDesktopDoesReadsAsOff() {
        QFETCH(QString, change);
        QFETCH(bool, enabled);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const Autostart autostart(config.path(), QStringLiteral("/usr/bin/quelbrin"));
        QVERIFY(autostart.setEnabled(true));
        QFile entry(autostart.entryPath());
        QVERIFY(entry.open(QIODevice::Append));
        entry.write(change.toUtf8());
        entry.close();
        // isEnabled reads the file back rather than remembering what setEnabled last did, so the
        // appended line alone changes its answer.
        QCOMPARE(autostart.isEnabled(), enabled);
        // Ticked again, it is on again.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "autostart_test.moc"
