// SPDX-License-Identifier: GPL-3.0-or-later
// Keys in page forms with the application's key filter installed: typing, Backspace, Delete, Tab,
// Enter and the clipboard shortcuts, in the main window's browser and in the popup's.
#include "browser/browser.h"
#include "orders/orderlistview.h"
#include "pageserver.h"
#include "shell/keyforwardfilter.h"
#include "shell/mainwindow.h"
#include "shell/popupwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>

using namespace quelbrin;

namespace {

// The form sits 300 px from the page's corner; submitting only copies field a into the title and
// returns false so the page does not navigate, and the title is read back through
// browser->title().
const char* const formPage = R"HTML(<html><head><title>form</title></head><body style="margin:0">
<form id="f" style="position:absolute;left:300px;top:300px"
      onsubmit="document.title = 'submitted:' + document.getElementById('a').value; return false;">
<input id="a"><input id="b"><textarea id="c"></textarea><input type="submit" hidden>
</form></body></html>)HTML";

// runJavaScript answers asynchronously, so the answer is waited for up to 10 s; on timeout "<no
// answer>" comes back, which no check here expects.
QString evaluate(QWebEnginePage* page, const QString& script) {
    QString result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("<no answer>");
    return result;
}

QString valueOf(QWebEnginePage* page, const char* id) {
    return evaluate(page, QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id)));
}

QString focusedId(QWebEnginePage* page) {
    return evaluate(page, QStringLiteral("document.activeElement ? document.activeElement.id : ''"));
}

// The engine drops input that reaches a page before its first frame has been shown, however the
// focus stands; on a loaded machine that frame can come seconds after the load. Shift, which types
// nothing, is pressed until the page reports a keydown.
bool pageTakesKeys(QWebEnginePage* page, QWidget* keys) {
    // A capturing keydown listener counts every key that reaches the page; it is stored on window
    // so it can be removed afterwards.
    evaluate(page, QStringLiteral("window.__keydowns = 0;"
                                  "window.__countKeys = () => ++window.__keydowns;"
                                  "document.addEventListener('keydown', window.__countKeys, true); true"));
    // Up to 20 s in all; each round sends one Shift and waits up to 300 ms for the count to leave
    // 0.
    const bool taken = QTest::qWaitFor(
        [&] {
            QTest::keyClick(keys, Qt::Key_Shift);
            return QTest::qWaitFor(
                [&] { return evaluate(page, QStringLiteral("String(window.__keydowns)")) != QStringLiteral("0"); },
                300);
        },
        20000);
    // The listener is removed whether or not a key got through, so later keys are not counted.
    evaluate(page, QStringLiteral("document.removeEventListener('keydown', window.__countKeys, true); true"));
    return taken;
}

} // namespace

class KeysTest : public QObject {
    Q_OBJECT

private:
    // Declared first so it is destroyed last, after the window whose pages it serves.
    test::PageServer server_;
    QWebEngineProfile profile_;
    std::unique_ptr<MainWindow> window_;
    // QPointer resets itself to null if the Browser is deleted.
    QPointer<Browser> activeObject_;
    std::unique_ptr<KeyForwardFilter> filter_;

private Q_SLOTS:
    void initTestCase() {
        server_.setPage("/form", formPage);
        window_ = std::make_unique<MainWindow>(&profile_, server_.url("/form"));
        QSignalSpy loaded(&window_->mainBrowser(), &Browser::pageLoaded);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The first page load is awaited for up to 20 s before any key is sent.
        QVERIFY(loaded.wait(20000));
        filter_ = std::make_unique<KeyForwardFilter>(activeObject_);
        // Installed on qApp, the filter sees events for every object in the application, the
        // popup's included.
        qApp->installEventFilter(filter_.get());
        activeObject_ = &window_->mainBrowser();
    }

    void cleanupTestCase() {
        // Destroyed before the window; a deleted QObject is dropped from the event-filter lists it
        // was in.
        filter_.reset();
        window_.reset();
    }

    void pageFormKeysWork_data() {
        QTest::addColumn<bool>("inPopup");
        QTest::newRow("main browser") << false;
        QTest::newRow("popup browser") << true;
    }

    void pageFormKeysWork() {
        QFETCH(bool, inPopup);
        std::unique_ptr<PopupWindow> popup;
        Browser* browser = &window_->mainBrowser();
        if (inPopup) {
            popup = std::make_unique<PopupWindow>(&profile_);
            // Closing must not delete the popup, since the unique_ptr owns it and deletes it at
            // the end of the case.
            popup->setAttribute(Qt::WA_DeleteOnClose, false);
            browser = &popup->browser();
            QSignalSpy loaded(browser, &Browser::pageLoaded);
            browser->navigate(server_.url("/form"));
            popup->show();
            QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
            QVERIFY(loaded.wait(20000));
            popup->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(popup.get()));
        } else {
            window_->activateWindow();
        }
        QWebEnginePage* page = browser->page();
        browser->setFocus();
        // Focus may sit on a child widget the engine creates, so the browser or any descendant
        // having it counts.
        QTRY_VERIFY(browser->focusProxy() != nullptr &&
                    (browser->hasFocus() || browser->isAncestorOf(QApplication::focusWidget())));
        evaluate(page, QStringLiteral("document.getElementById('a').focus()"));
        QTRY_COMPARE_WITH_TIMEOUT(focusedId(page), QStringLiteral("a"), 10000);
        // Taken only now: the engine may replace the widget that receives keys while a page starts.
        QWidget* keys = browser->focusProxy();
        QVERIFY(keys != nullptr);
        // Keys sent before the page accepts input would be lost, so typing waits until one gets
        // through.
        QVERIFY(pageTakesKeys(page, keys));

        QTest::keyClicks(keys, QStringLiteral("hello"));
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(page, "a"), QStringLiteral("hello"), 10000);
        QTest::keyClick(keys, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(page, "a"), QStringLiteral("hell"), 10000);
        QTest::keyClick(keys, Qt::Key_Left);
        // Left moves the caret before the last 'l' in "hell", and Delete removes that 'l', leaving
        // "hel".
        QTest::keyClick(keys, Qt::Key_Delete);
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(page, "a"), QStringLiteral("hel"), 10000);

        QTest::keyClick(keys, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(focusedId(page), QStringLiteral("b"), 10000);
        QTest::keyClicks(keys, QStringLiteral("xy"));
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(page, "b"), QStringLiteral("xy"), 10000);

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+A selects only within field b, so Ctrl+C copies "xy"; the clipboard is cleared
        // first so an older value cannot pass.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("xy"), 10000);

        QTest::keyClick(keys, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(focusedId(page), QStringLiteral("c"), 10000);
        QTest::keyClicks(keys, QStringLiteral("1"));
        QTest::keyClick(keys, Qt::Key_Return);
        QTest::keyClicks(keys, QStringLiteral("2"));
        QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
        // In the textarea Return adds a newline instead of submitting, and Ctrl+V pastes "xy" at
        // the caret, giving "1\n2xy".
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(page, "c"), QStringLiteral("1\n2xy"), 10000);

        evaluate(page, QStringLiteral("document.getElementById('a').focus()"));
        QTRY_COMPARE_WITH_TIMEOUT(focusedId(page), QStringLiteral("a"), 10000);
        QTest::keyClick(keys, Qt::Key_Return);
        // In field a Return submits the form, seen in the title, and the window stays visible.
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("submitted:hel"), 10000);
        QVERIFY(window_->isVisible());
    }

    void offeredKeysAreClaimedOnlyWhileThePageHasTheFocus() {
        Browser& browser = window_->mainBrowser();
        window_->activateWindow();
        browser.setFocus();
        QTRY_VERIFY(browser.isAncestorOf(QApplication::focusWidget()) || browser.hasFocus());
        QKeyEvent tab(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier);
        tab.ignore();
        // Each event starts ignored so isAccepted shows only what translateAccelerator did: with
        // the page focused, Tab is claimed and accepted, Escape is neither.
        QVERIFY(browser.translateAccelerator(&tab));
        QVERIFY(tab.isAccepted());
        QKeyEvent escape(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
        escape.ignore();
        QVERIFY(!browser.translateAccelerator(&escape));
        QVERIFY(!escape.isAccepted());

        window_->bothUnratedList().setFocus();
        QTRY_VERIFY(window_->bothUnratedList().hasFocus());
        QKeyEvent elsewhere(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier);
        elsewhere.ignore();
        // With focus on an order list, the same Tab is not claimed.
        QVERIFY(!browser.translateAccelerator(&elsewhere));
    }
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
