// SPDX-License-Identifier: GPL-3.0-or-later
// The last-day notice on a real session bus: a small notification service records what reaches it.
// Runs under dbus-run-session.
#include "fakes.h"
#include "notificationrecorder.h"
#include "shell/desktopnotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace quelbrin;
using namespace quelbrin::testing;

// The rig's controls, with the announcement going out over the bus.
class BusControls : public FakeControls {
public:
    void announce(const std::string& title, const std::string& text) override {
        DesktopNotifier::notify(QString::fromStdString(title), QString::fromStdString(text));
    }
};

class NotifierTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAServiceNothingHappens() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(!DesktopNotifier::notify(QStringLiteral("t"), QStringLiteral("x")));
    }

    void anOrderCrossingTheOneDayMarkNotifiesOnce() {
        test::NotificationRecorder recorder;
        QVERIFY(recorder.registerOnBus(QStringLiteral("svc")));

        FakePump pump;
        FakeBrowser browser;
        BusControls controls;
        FakePages pages;
        FlowState state;
        OrderRowTable both;
        OrderRowTable buyer;
        DateTime now = makeDateTime(2024, 5, 20, 12, 0, 0);
        const DateTime start = now;
        PageFlow flow{FlowContext{browser, controls, pump, pages, state, [&now] { return now; }}, both,
                      buyer};
        browser.handlers = &flow;
        const int row = both.insertOrder(0, "31415926");
        both.setCellText(row, dealTimeColumn, "2024-05-06 12:01:00"); // a day and a minute left
        buyer.insertOrder(0, "27182818");
        buyer.setCellText(0, dealTimeColumn, "2024-05-18 12:00:00");

        flow.onDaysLeftTick();
        QTest::qWait(300);
        QCOMPARE(recorder.summaries.size(), 0);

        now = DateTime{start.value + 2.0 / 1440};
        flow.onDaysLeftTick();
        QTRY_COMPARE(recorder.summaries.size(), 1);
        QCOMPARE(recorder.summaries[0], QStringLiteral("订单评价期限不足1天"));
        QVERIFY2(recorder.bodies[0].contains(QStringLiteral("31415926")), qPrintable(recorder.bodies[0]));

        now = DateTime{start.value + 3.0 / 1440};
        flow.onDaysLeftTick();
        QTest::qWait(500);
        QCOMPARE(recorder.summaries.size(), 1);
        recorder.unregister();
    }

    void aClickOnANoticeWithAnActionComesBackWithItsKey() {
        test::NotificationRecorder recorder;
        QVERIFY(recorder.registerOnBus(QStringLiteral("svc-actions")));

        DesktopNotifier notifier;
        QSignalSpy clicked(&notifier, &DesktopNotifier::clicked);
        QVERIFY(notifier.notifyWithClick(QStringLiteral("t"), QStringLiteral("first"),
                                         QStringLiteral("31415926")));
        QVERIFY(notifier.notifyWithClick(QStringLiteral("t"), QStringLiteral("second"),
                                         QStringLiteral("27182818")));
        QTRY_COMPARE(recorder.summaries.size(), 2);
        QCOMPARE(recorder.actionLists[0].value(0), QStringLiteral("default"));
        // Let the notifier read the ids the server answered before the seller clicks.
        QTest::qWait(300);

        const auto invoke = [&recorder](uint id, const QString& action) {
            QDBusMessage signal = QDBusMessage::createSignal(test::NotificationRecorder::path(),
                                                             test::NotificationRecorder::service(),
                                                             QStringLiteral("ActionInvoked"));
            signal << id << action;
            recorder.connection().send(signal);
        };
        invoke(2, QStringLiteral("default"));
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toString(), QStringLiteral("27182818"));
        // Another action, an unknown notice and a second click on the same one are ignored.
        invoke(1, QStringLiteral("other"));
        invoke(7, QStringLiteral("default"));
        invoke(2, QStringLiteral("default"));
        QTest::qWait(300);
        QCOMPARE(clicked.size(), 1);
        recorder.unregister();
    }
};

QTEST_GUILESS_MAIN(NotifierTest)
#include "notifier_test.moc"
