// SPDX-License-Identifier: GPL-3.0-or-later
// New-window requests of the main browser land in one modal popup window; inside it timers and
// page loads go on, further requests navigate it, and its own requests stay in it.
#include "browser/browser.h"
#include "pageserver.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/popuprouter.h"
#include "shell/popupwindow.h"
#include "shell/qteventpump.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

using namespace quelbrin;

namespace {

// The panel strip covers the page's top; the targets lie below it.
const char* const mainPage = R"HTML(<html><body style="margin:0">
<a id="blank" target="_blank" href="/target"
   style="position:absolute;left:300px;top:300px;width:300px;height:100px;display:block">open target</a>
<button id="script" onclick="window.open('/scripted')"
   style="position:absolute;left:300px;top:450px;width:300px;height:100px">open by script</button>
</body></html>)HTML";

const char* const popupPage = R"HTML(<html><body style="margin:0">
<a target="_blank" href="/inner"
   style="position:absolute;left:0;top:0;width:300px;height:100px;display:block">inner</a>
</body></html>)HTML";

constexpr QPoint linkPoint{450, 350};
constexpr QPoint scriptPoint{450, 500};

int visibleWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->isVisible() ? 1 : 0;
    return count;
}

} // namespace

class PopupTest : public QObject {
    Q_OBJECT

private:
    test::PageServer server_;
    QWebEngineProfile profile_;
    QtEventPump pump_;
    std::string popupAddress_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<PopupRouter> router_;
    int mainClicks_ = 0;

    QString url(const char* path) const { return QString::fromStdString(server_.url(path)); }

    // Runs check inside the popup's nested loop once it opens; the popup is closed afterwards
    // whatever the check found, so the opener always returns.
    void whenPopupOpens(std::function<void(PopupWindow*)> check, bool& done) {
        connect(
            router_.get(), &PopupRouter::popupOpened, this,
            [this, check, &done](PopupWindow* popup) {
                QTimer::singleShot(0, this, [this, check, popup, &done] {
                    const auto closer = qScopeGuard([this, &done] {
                        done = true;
                        if (router_->popupWindow())
                            router_->popupWindow()->close();
                    });
                    check(popup);
                });
            },
            Qt::SingleShotConnection);
    }

    // A click that comes before the page's first frame is lost; click again until the popup opened.
    void clickUntilPopupOpened(QPoint point, const bool& done) {
        for (int attempt = 0; attempt < 5 && !done; ++attempt) {
            QTest::mouseClick(window_->mainBrowser().focusProxy(), Qt::LeftButton, {}, point);
            if (QTest::qWaitFor([&] { return done; }, 3000))
                break;
        }
    }

    void clickMainButton() {
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(80, 216));
        QTest::qWait(50);
    }

private Q_SLOTS:
    void initTestCase() {
        server_.setPage("/main", mainPage);
        for (const char* path : {"/target", "/scripted", "/second"})
            server_.setPage(path, popupPage);
        server_.setPage("/inner", "<html><body>inner</body></html>");
        server_.setPage("/other", "<html><body>other</body></html>");
    }

    void init() {
        window_ = std::make_unique<MainWindow>(&profile_, server_.url("/main"));
        router_ = std::make_unique<PopupRouter>(window_->mainBrowser(), &profile_, popupAddress_, pump_);
        connect(&window_->mainBrowser(), &Browser::newWindowRequested, router_.get(),
                &PopupRouter::routeNewWindowToPopup);
        window_->ratingManagerButton().setEnabled(true);
        mainClicks_ = 0;
        connect(&window_->ratingManagerButton(), &QPushButton::clicked, this, [this] { ++mainClicks_; });
        QSignalSpy loaded(&window_->mainBrowser(), &Browser::pageLoaded);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(loaded.wait(20000));
    }

    void cleanup() {
        router_.reset();
        window_.reset();
    }

    void requestOpensModalPopupOnItsAddress_data() {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QString>("path");
        QTest::newRow("link with a blank target") << linkPoint << QStringLiteral("/target");
        QTest::newRow("window opened by script") << scriptPoint << QStringLiteral("/scripted");
    }

    void requestOpensModalPopupOnItsAddress() {
        QFETCH(QPoint, click);
        QFETCH(QString, path);
        const QString expected = url(path.toUtf8().constData());
        bool done = false;
        int ticksInside = 0;
        whenPopupOpens(
            [&](PopupWindow* popup) {
                QVERIFY(QTest::qWaitForWindowExposed(popup));
                QCOMPARE(popup->frameGeometry().size(), QSize(1024, 768));
                QCOMPARE(popup->browser().geometry(), QRect(0, 0, 1024, 768));
                QCOMPARE(popup->parentWidget(), nullptr);
                QCOMPARE(popup->windowTitle(), QString());
                QVERIFY(!popup->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
                QVERIFY(!window_->isEnabled());
                QVERIFY(popup->isEnabled());
                QCOMPARE(QString::fromStdString(popupAddress_), expected);
                QTRY_COMPARE_WITH_TIMEOUT(popup->browser().url().toString(), expected, 20000);

                // The main window takes no input, while its timers and page loads go on.
                clickMainButton();
                QCOMPARE(mainClicks_, 0);
                QSignalSpy ticks(&window_->keepAliveTimer(), &PeriodTimer::tick);
                window_->keepAliveTimer().setPeriod(20);
                QVERIFY(ticks.wait(5000));
                window_->keepAliveTimer().setPeriod(0);
                QSignalSpy loaded(&window_->mainBrowser(), &Browser::pageLoaded);
                window_->mainBrowser().navigate(server_.url("/other"));
                QVERIFY(loaded.wait(20000));
                ticksInside = ticks.count();

                // Esc reaches the window when the page does not take it.
                popup->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(popup));
                popup->browser().setFocus();
                QTest::keyClick(popup->browser().focusProxy(), Qt::Key_Escape);
                QTRY_VERIFY_WITH_TIMEOUT(!router_->popupWindow(), 10000);
            },
            done);
        clickUntilPopupOpened(click, done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QVERIFY(ticksInside >= 1);
        QTRY_VERIFY(!router_->popupWindow());
        QVERIFY(window_->isEnabled());
        QCOMPARE(window_->mainBrowser().url().toString(), url("/other"));

        window_->activateWindow();
        clickMainButton();
        QCOMPARE(mainClicks_, 1);
    }

    void freshPopupAfterClosing() {
        QStringList opened;
        for (const QPoint click : {linkPoint, scriptPoint}) {
            bool done = false;
            whenPopupOpens(
                [&](PopupWindow* popup) {
                    QTRY_VERIFY_WITH_TIMEOUT(!popup->browser().url().isEmpty(), 20000);
                    opened.append(popup->browser().url().toString());
                },
                done);
            clickUntilPopupOpened(click, done);
            QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
            QTRY_VERIFY(!router_->popupWindow());
            QVERIFY(window_->isVisible());
        }
        QCOMPARE(opened, (QStringList{url("/target"), url("/scripted")}));
    }

    void laterRequestsStayInTheOpenPopup() {
        bool done = false;
        whenPopupOpens(
            [&](PopupWindow* popup) {
                int opened = 0;
                connect(router_.get(), &PopupRouter::popupOpened, popup, [&] { ++opened; });
                QTRY_COMPARE_WITH_TIMEOUT(popup->browser().url().toString(), url("/target"), 20000);
                QTRY_VERIFY_WITH_TIMEOUT(!popup->browser().page()->isLoading(), 20000);

                // A second request of the main page navigates the open popup.
                window_->mainBrowser().page()->runJavaScript(QStringLiteral("window.open('/second')"));
                QTRY_COMPARE_WITH_TIMEOUT(popup->browser().url().toString(), url("/second"), 20000);
                QCOMPARE(router_->popupWindow(), popup);

                // A blank-target link inside the popup replaces its page.
                QTRY_VERIFY_WITH_TIMEOUT(!popup->browser().page()->isLoading(), 20000);
                QTest::qWait(200);
                QTest::mouseClick(popup->browser().focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
                QTRY_COMPARE_WITH_TIMEOUT(popup->browser().url().toString(), url("/inner"), 20000);
                QCOMPARE(router_->popupWindow(), popup);
                QCOMPARE(opened, 0);
                QCOMPARE(visibleWindows(), 2);
            },
            done);
        clickUntilPopupOpened(linkPoint, done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    }
};

QTEST_MAIN(PopupTest)
#include "popup_test.moc"
