// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as the seller meets it, and the table that binds each control event to its handler.
#include "../support/userfolders.h"
#include "app/engineflags.h"
#include "app/heaptrimmer.h"
#include "app/session.h"
#include "browser/browser.h"
#include "orders/orderlistview.h"
#include "quelbrin/buildconfig.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/popuprouter.h"
#include "shell/popupwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace quelbrin;

using Trigger = std::function<void(MainWindow&)>;
Q_DECLARE_METATYPE(Trigger)

class WiringTest : public QObject {
    Q_OBJECT

private:
    test::UserFolders folders_;
    QStringList calls_;
    std::unique_ptr<Session> session_;

private Q_SLOTS:
    // The saved comments the dialog reads are Qt's test settings, not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        calls_.clear();
        session_ = std::make_unique<Session>(test::RecordingFlow::factory(calls_));
        QVERIFY(QTest::qWaitForWindowExposed(&session_->mainWindow()));
    }
    void cleanup() { session_.reset(); }

    void createdEventTookTheBrowsersObjects() {
        AppState& state = session_->state();
        Browser& browser = session_->mainWindow().mainBrowser();
        QCOMPARE(state.firstLoad, 1);
        QVERIFY(state.messageHook != nullptr);
        QCOMPARE(state.browserObject.data(), browser.page());
        QCOMPARE(state.inPlaceActiveObject.data(), &browser);
        QVERIFY(state.lockRecord != nullptr);
        QCOMPARE(state.bothUnratedPending + state.buyerRatedPending + state.lastPageReached, 0);
        QVERIFY(state.popupAddress.empty() && state.sellerNick.empty() && state.avatarImage.empty());
    }

    void theProfileKeepsPagesInMemoryWithinItsCap() {
        const QWebEngineProfile* profile = session_->mainWindow().mainBrowser().page()->profile();
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
        QCOMPARE(profile->httpCacheMaximumSize(), Session::httpCacheBytes);
        QVERIFY(!profile->isOffTheRecord());
    }

    void freedHeapIsGivenBackOnceTheWindowIsQuiet() {
        const HeapTrimmer& trimmer = session_->heapTrimmer();
        // Once after the start, however many pages the start loaded.
        QTRY_VERIFY_WITH_TIMEOUT(trimmer.trims() >= 1, 20000);
        const int before = trimmer.trims();
        // Then after each change of a list: a run's rows.
        session_->mainWindow().bothUnratedList().rows().insertOrder(0, "2201234567890");
        QTRY_VERIFY_WITH_TIMEOUT(trimmer.trims() > before, 20000);
    }

    void buttonsIgnoreClicksAtStart() {
        MainWindow& w = session_->mainWindow();
        for (QPushButton* button : {&w.bothUnratedButton(), &w.buyerRatedButton(), &w.ratingManagerButton()})
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(!calls_.contains(QStringLiteral("onBothUnratedClicked")));
        QVERIFY(!calls_.contains(QStringLiteral("onBuyerRatedClicked")));
        QVERIFY(!calls_.contains(QStringLiteral("onRatingManagerClicked")));
    }

    void eachEventReachesItsHandler_data() {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QString>("call");
        auto click = [](QPushButton& (MainWindow::*button)() const) {
            return Trigger([button](MainWindow& w) {
                (w.*button)().setEnabled(true);
                QTest::mouseClick(&(w.*button)(), Qt::LeftButton);
            });
        };
        QTest::newRow("page loaded") << Trigger([](MainWindow& w) { Q_EMIT w.mainBrowser().pageLoaded(); })
                                     << "onPageLoaded";
        QTest::newRow("both-unrated button")
            << click(&MainWindow::bothUnratedButton) << "onBothUnratedClicked";
        QTest::newRow("buyer-rated button") << click(&MainWindow::buyerRatedButton) << "onBuyerRatedClicked";
        QTest::newRow("rating manager button")
            << click(&MainWindow::ratingManagerButton) << "onRatingManagerClicked";
        QTest::newRow("keep-alive tick")
            << Trigger([](MainWindow& w) { w.keepAliveTimer().setPeriod(10); }) << "onKeepAliveTick";
        QTest::newRow("days-left tick")
            << Trigger([](MainWindow& w) { w.daysLeftTimer().setPeriod(10); }) << "onDaysLeftTick";
        QTest::newRow("double-click, both-unrated")
            << Trigger([](MainWindow& w) { Q_EMIT w.bothUnratedList().rowDoubleClicked(); })
            << "onListDoubleClicked bothUnrated";
        QTest::newRow("double-click, buyer-rated")
            << Trigger([](MainWindow& w) { Q_EMIT w.buyerRatedList().rowDoubleClicked(); })
            << "onListDoubleClicked buyerRated";
        QTest::newRow("right button, both-unrated")
            << Trigger([](MainWindow& w) { Q_EMIT w.bothUnratedList().rightButtonPressed(); })
            << "onListRightButtonPressed bothUnrated";
        QTest::newRow("right button, buyer-rated")
            << Trigger([](MainWindow& w) { Q_EMIT w.buyerRatedList().rightButtonPressed(); })
            << "onListRightButtonPressed buyerRated";
        QTest::newRow("header, both-unrated")
            << Trigger([](MainWindow& w) { Q_EMIT w.bothUnratedList().headerClicked(3); })
            << "onListHeaderClicked bothUnrated 3";
        QTest::newRow("header, buyer-rated")
            << Trigger([](MainWindow& w) { Q_EMIT w.buyerRatedList().headerClicked(0); })
            << "onListHeaderClicked buyerRated 0";
    }

    void eachEventReachesItsHandler() {
        QFETCH(Trigger, trigger);
        QFETCH(QString, call);
        // The start page's own load comes first; only what the trigger causes is counted.
        QTRY_VERIFY_WITH_TIMEOUT(calls_.contains(QStringLiteral("onPageLoaded")), 20000);
        calls_.clear();
        trigger(session_->mainWindow());
        QTRY_VERIFY(calls_.contains(call));
        session_->mainWindow().keepAliveTimer().setPeriod(0);
        session_->mainWindow().daysLeftTimer().setPeriod(0);
        for (const QString& other : calls_)
            QCOMPARE(other, call);
    }

    void theBatchButtonSendsTheOrdersSelectedWhenTheDialogIsConfirmed() {
        MainWindow& w = session_->mainWindow();
        for (OrderListView* list : {&w.bothUnratedList(), &w.buyerRatedList()})
            for (const char* number : {"11", "12", "13"})
                list->rows().insertOrder(list->rows().rowCount(), number);
        w.rateOrdersButton().setAllowed(true);
        w.bothUnratedList().selectionModel()->select(w.bothUnratedList().model()->index(0, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QString count;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<RatingDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            answer.stop();
            count = dialog->countLabel().text();
            // Selected while the dialog was up: taken too, as the orders stand at OK.
            w.buyerRatedList().selectionModel()->select(w.buyerRatedList().model()->index(2, 0),
                                                        QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        answer.start(20);
        calls_.clear();
        QTest::mouseClick(&w.rateOrdersButton(), Qt::LeftButton);
        QCOMPARE(count, QStringLiteral("评价所选1单"));
        QVERIFY(calls_.contains(QStringLiteral("onRateOrders 2")));
    }

    void rowsPastTheirWindowAndUnconfirmedOnesAreLeftOutAndTheDialogSaysSo() {
        MainWindow& w = session_->mainWindow();
        OrderRows& rows = w.bothUnratedList().rows();
        for (const char* number : {"21", "22", "23", "24"})
            rows.insertOrder(rows.rowCount(), number);
        rows.setDaysLeft(0, "3.0天", 3.0);
        rows.setDaysLeft(1, "-0.2天", -0.2);
        rows.setRatingUnconfirmed(2, true);
        w.rateOrdersButton().setAllowed(true);
        for (int row = 0; row < 4; ++row)
            w.bothUnratedList().selectionModel()->select(w.bothUnratedList().model()->index(row, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
        QString count;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<RatingDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            answer.stop();
            count = dialog->countLabel().text();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        answer.start(20);
        calls_.clear();
        QTest::mouseClick(&w.rateOrdersButton(), Qt::LeftButton);
        QCOMPARE(count, QStringLiteral("所选4单中1单已过评价期限，1单待确认，将评价2单"));
        QVERIFY(calls_.contains(QStringLiteral("onRateOrders 2")));
    }

    void escapeDuringABatchStopsItInsteadOfClosing() {
        MainWindow& w = session_->mainWindow();
        w.rateOrdersButton().setRunning(true);
        QApplication::setActiveWindow(&w);
        w.bothUnratedList().setFocus();
        QTest::keyClick(&w.bothUnratedList(), Qt::Key_Escape);
        QVERIFY(calls_.contains(QStringLiteral("onStopRating")));
        QVERIFY(w.isVisible());
        // The button itself stops it too while it reads 停止.
        calls_.clear();
        QTest::mouseClick(&w.rateOrdersButton(), Qt::LeftButton);
        QCOMPARE(calls_.count(QStringLiteral("onStopRating")), 1);
        w.rateOrdersButton().setRunning(false);
    }

    void newWindowRequestOpensThePopup() {
        bool opened = false;
        connect(&session_->popups(), &PopupRouter::popupOpened, this, [&](PopupWindow* popup) {
            opened = true;
            QTimer::singleShot(0, popup, [popup] { popup->close(); });
        });
        QMetaObject::invokeMethod(
            &session_->mainWindow(),
            [this] { Q_EMIT session_->mainWindow().mainBrowser().newWindowRequested(); },
            Qt::QueuedConnection);
        QTRY_VERIFY(opened);
        QTRY_VERIFY(session_->popups().popupWindow() == nullptr);
    }

    void engineFlagsAreAppended() {
        const std::string own = ownEngineFlags();
        QCOMPARE(QString::fromStdString(withOwnEngineFlags("--no-sandbox")),
                 QString::fromStdString(own.empty() ? "--no-sandbox" : "--no-sandbox " + own));
        QCOMPARE(QString::fromStdString(withOwnEngineFlags("")), QString::fromStdString(own));
        if (!build::simulatorBuild)
            return;
        const std::string https = " 127.0.0.1:" + std::to_string(build::simulatorHttpsPort);
        const std::string http = " 127.0.0.1:" + std::to_string(build::simulatorHttpPort);
        for (const std::string& host :
             {std::string(build::tradeHost), std::string(build::accountHost), std::string(build::rateHost),
              std::string("login.market.test"), std::string("img.market.test")}) {
            QVERIFY(own.find("MAP " + host + ":443" + https) != std::string::npos);
            QVERIFY(own.find("MAP " + host + ":80" + http) != std::string::npos);
        }
        QVERIFY(own.starts_with("--host-resolver-rules=\"") && own.ends_with("\""));
    }
};

QTEST_MAIN(WiringTest)
#include "wiring_test.moc"
