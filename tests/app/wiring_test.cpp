// Start-up as the seller meets it, and the table that binds each control event to its handler.
#include "../support/userfolders.h"
#include "app/engineflags.h"
#include "app/session.h"
#include "browser/browser.h"
#include "orders/orderlistview.h"
#include "quelbrin/buildconfig.h"
#include "recordingflow.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/popuprouter.h"
#include "shell/popupwindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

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
