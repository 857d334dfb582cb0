// SPDX-License-Identifier: GPL-3.0-or-later
// Freed heap is given back once the program has been quiet: once per quiet spell, however much
// happened before it, and the lists' changes count as something happening.
#include "app/heaptrimmer.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTest>

using namespace quelbrin;

class HeapTrimmerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aNudgeTrimsOnceWhenTheQuietTimeIsOver() {
        HeapTrimmer trimmer(500);
        trimmer.nudge();
        QTest::qWait(100);
        QCOMPARE(trimmer.trims(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(trimmer.trims(), 1, 5000);
        QTest::qWait(1000);
        QCOMPARE(trimmer.trims(), 1);
    }

    void activityPutsTheTrimOff() {
        HeapTrimmer trimmer(1000);
        QElapsedTimer sinceLastNudge;
        for (int i = 0; i < 6; ++i) {
            trimmer.nudge();
            sinceLastNudge.start();
            QTest::qWait(100);
        }
        QCOMPARE(trimmer.trims(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(trimmer.trims(), 1, 5000);
        // A quiet time after the last nudge (a coarse timer may fire 5 % early).
        QVERIFY(sinceLastNudge.elapsed() >= 950);
    }

    void aModelsChangesCountAsActivity() {
        HeapTrimmer trimmer(100);
        QStandardItemModel model;
        trimmer.watch(&model);
        model.appendRow(new QStandardItem(QStringLiteral("2201")));
        QTRY_COMPARE_WITH_TIMEOUT(trimmer.trims(), 1, 5000);
        model.item(0)->setText(QStringLiteral("2202"));
        QTRY_COMPARE_WITH_TIMEOUT(trimmer.trims(), 2, 5000);
        model.removeRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(trimmer.trims(), 3, 5000);
        model.clear();
        QTRY_COMPARE_WITH_TIMEOUT(trimmer.trims(), 4, 5000);
    }
};

QTEST_GUILESS_MAIN(HeapTrimmerTest)
#include "heaptrimmer_test.moc"
