// SPDX-License-Identifier: GPL-3.0-or-later
// Esc in an order list closes the main window, the message loop ends, and the clean-up runs.
#include "../support/userfolders.h"
#include "app/session.h"
#include "browser/browser.h"
#include "orders/orderlistview.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace quelbrin;

class ExitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeInAListEndsTheProgramWithItsCleanUp() {
        const test::UserFolders folders;
        QStringList calls;
        Session session(test::RecordingFlow::factory(calls));
        MainWindow& window = session.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        session.state().popupAddress = "https://trade.market.test/x";
        session.state().sellerNick = "nick";
        session.state().avatarImage = {1, 2, 3};
        session.state().currentDocument = std::make_shared<const PageDocument>();
        QVERIFY(session.state().browserObject);

        bool pressed = false;
        QTimer::singleShot(0, &window, [&] {
            window.activateWindow();
            window.bothUnratedList().setFocus();
            if (!QTest::qWaitFor([&] { return window.bothUnratedList().hasFocus(); }, 5000))
                return;
            QTest::keyClick(&window.bothUnratedList(), Qt::Key_Escape);
            pressed = true;
        });
        // Whatever happens, the loop ends.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(pressed);
        QVERIFY(!window.isVisible());

        const AppState& state = session.state();
        QVERIFY(session.released());
        QVERIFY(state.popupAddress.empty() && state.ratingSourceList.empty());
        QVERIFY(!state.browserObject && !state.inPlaceActiveObject);
        QVERIFY(!state.creationDocument && !state.currentDocument);
        QVERIFY(state.sellerNick.empty() && state.sellerId.empty() && state.avatarImage.empty());
        QVERIFY(state.lockRecord == nullptr);
        QVERIFY(state.messageHook != nullptr); // the filter lasts until the process ends
    }
};

QTEST_MAIN(ExitTest)
#include "exit_test.moc"
