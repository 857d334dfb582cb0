// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it opens: outer size, every control's place, parent, stacking, caption and
// start state, and the keys the window itself reacts to.
#include "browser/browser.h"
#include "market/addresses.h"
#include "orders/orderlistview.h"
#include "shell/avatarpicture.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/rateordersbutton.h"
#include "shell/shapebox.h"
#include "shell/statusstrip.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineProfile>

using namespace quelbrin;

using Getter = std::function<QWidget*(MainWindow&)>;
Q_DECLARE_METATYPE(Getter)

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    QWebEngineProfile profile_;
    std::unique_ptr<MainWindow> window_;

    bool inside(QWidget* hit, QWidget* expected) { return hit == expected || expected->isAncestorOf(hit); }

private Q_SLOTS:
    void init() {
        window_ = std::make_unique<MainWindow>(&profile_, "http://127.0.0.1:9/");
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void outerFrameIsFixedCentredAndWithoutMaximise() {
        QCOMPARE(window_->frameGeometry().size(), QSize(1285, 821));
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        const QPoint screenCentre = window_->screen()->availableGeometry().center();
        QVERIFY((window_->frameGeometry().center() - screenCentre).manhattanLength() <= 2);
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Quelbrin"));
    }

    void controlsStandInTheirPlaces_data() {
        QTest::addColumn<Getter>("control");
        QTest::addColumn<bool>("onPanel");
        QTest::addColumn<QRect>("place");
        QTest::newRow("ratingManagerButton")
            << Getter([](MainWindow& w) -> QWidget* { return &w.ratingManagerButton(); }) << false
            << QRect(40, 200, 80, 32);
        // Its menu's arrow, right beside it.
        QTest::newRow("ratingMenuButton")
            << Getter([](MainWindow& w) -> QWidget* { return &w.ratingMenuButton(); }) << false
            << QRect(120, 200, 16, 32);
        // The same size as the rating manager, just below it.
        QTest::newRow("rateOrdersButton")
            << Getter([](MainWindow& w) -> QWidget* { return &w.rateOrdersButton(); }) << false
            << QRect(40, 236, 80, 32);
        QTest::newRow("avatarPicture") << Getter([](MainWindow& w) -> QWidget* { return &w.avatarPicture(); })
                                       << true << QRect(40, 16, 80, 80);
        QTest::newRow("buyerRatedList")
            << Getter([](MainWindow& w) -> QWidget* { return &w.buyerRatedList(); }) << true
            << QRect(707, 0, 555, 197);
        QTest::newRow("bothUnratedList")
            << Getter([](MainWindow& w) -> QWidget* { return &w.bothUnratedList(); }) << true
            << QRect(152, 0, 555, 197);
        QTest::newRow("buyerRatedButton")
            << Getter([](MainWindow& w) -> QWidget* { return &w.buyerRatedButton(); }) << true
            << QRect(22, 152, 112, 32);
        QTest::newRow("bothUnratedButton")
            << Getter([](MainWindow& w) -> QWidget* { return &w.bothUnratedButton(); }) << true
            << QRect(22, 112, 112, 32);
        QTest::newRow("controlPanel") << Getter([](MainWindow& w) -> QWidget* { return &w.controlPanel(); })
                                      << false << QRect(0, 0, 1262, 198);
        QTest::newRow("mainBrowser") << Getter([](MainWindow& w) -> QWidget* { return &w.mainBrowser(); })
                                     << false << QRect(0, 0, 1280, 776);
    }

    void controlsStandInTheirPlaces() {
        QFETCH(Getter, control);
        QFETCH(bool, onPanel);
        QFETCH(QRect, place);
        QWidget* widget = control(*window_);
        QCOMPARE(widget->parentWidget(),
                 onPanel ? static_cast<QWidget*>(&window_->controlPanel()) : window_.get());
        QCOMPARE(widget->geometry(), place);
        QVERIFY(widget->isVisible());
    }

    void statusBarIsDockedWithTwoParts() {
        StatusStrip& bar = window_->statusBar();
        QCOMPARE(bar.parentWidget(), window_.get());
        QCOMPARE(bar.geometry(),
                 QRect(0, window_->height() - StatusStrip::height, window_->width(), StatusStrip::height));
        QCOMPARE(bar.part(0)->width(), 40);
        QCOMPARE(bar.part(1)->width(), 1223);
        QCOMPARE(bar.part(0)->frameShape(), QFrame::NoFrame);
        QVERIFY(bar.part(1)->frameShape() != QFrame::NoFrame);
        QCOMPARE(bar.partText(0), QStringLiteral("状态"));
        QCOMPARE(bar.partText(1), QString());
        QCOMPARE(bar.font().pixelSize(), 14);
    }

    void earlierControlsLieOnTop_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Getter>("expected");
        QTest::newRow("button below the strip over the browser")
            << QPoint(60, 215) << Getter([](MainWindow& w) -> QWidget* { return &w.ratingManagerButton(); });
        QTest::newRow("its arrow over the browser")
            << QPoint(128, 215) << Getter([](MainWindow& w) -> QWidget* { return &w.ratingMenuButton(); });
        QTest::newRow("batch button below it over the browser")
            << QPoint(60, 250) << Getter([](MainWindow& w) -> QWidget* { return &w.rateOrdersButton(); });
        QTest::newRow("avatar over the panel")
            << QPoint(60, 40) << Getter([](MainWindow& w) -> QWidget* { return &w.avatarPicture(); });
        QTest::newRow("panel over the browser")
            << QPoint(140, 50) << Getter([](MainWindow& w) -> QWidget* { return &w.controlPanel(); });
        QTest::newRow("list over the browser")
            << QPoint(400, 100) << Getter([](MainWindow& w) -> QWidget* { return &w.bothUnratedList(); });
        QTest::newRow("browser below the strip")
            << QPoint(640, 400) << Getter([](MainWindow& w) -> QWidget* { return &w.mainBrowser(); });
    }

    void earlierControlsLieOnTop() {
        QFETCH(QPoint, point);
        QFETCH(Getter, expected);
        QVERIFY(window_->mainBrowser().geometry().contains(point)); // every probe lies over the browser
        QVERIFY(inside(window_->childAt(point), expected(*window_)));
    }

    void siblingsStackInCreationOrderEarliestOnTop() {
        auto bottomToTop = [](QWidget* parent) {
            QList<QWidget*> order;
            for (QObject* child : parent->children())
                if (auto* widget = qobject_cast<QWidget*>(child))
                    order.append(widget);
            return order;
        };
        MainWindow& w = *window_;
        QCOMPARE(bottomToTop(&w),
                 (QList<QWidget*>{&w.mainBrowser(), &w.controlPanel(), &w.statusBar(), &w.rateOrdersButton(),
                                  &w.ratingMenuButton(), &w.ratingManagerButton()}));
        QCOMPARE(bottomToTop(&w.controlPanel()),
                 (QList<QWidget*>{&w.bothUnratedButton(), &w.buyerRatedButton(), &w.bothUnratedList(),
                                  &w.buyerRatedList(), &w.avatarPicture()}));
    }

    void captionsAndStartStates() {
        MainWindow& w = *window_;
        const std::array<std::pair<QPushButton*, const char*>, 4> buttons{
            {{&w.ratingManagerButton(), "评价管理"},
             {&w.rateOrdersButton(), "批量评价"},
             {&w.buyerRatedButton(), "取对方已评价订单"},
             {&w.bothUnratedButton(), "取双方未评价订单"}}};
        for (const auto& [button, caption] : buttons) {
            QCOMPARE(button->text(), QString::fromUtf8(caption));
            QVERIFY(!button->isEnabled());
            QSignalSpy clicked(button, &QPushButton::clicked);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(clicked.count(), 0);
        }
        // The record needs no sign-in: its arrow is usable from the start.
        QVERIFY(w.ratingMenuButton().isEnabled());
        QCOMPARE(w.ratingRecordAction().text(), QStringLiteral("评价记录"));
        for (PeriodTimer* timer : {&w.keepAliveTimer(), &w.daysLeftTimer()}) {
            QCOMPARE(timer->period(), 0);
            QCOMPARE(timer->remainingTime(), -1);
        }
        const std::array<std::pair<OrderListView*, const char*>, 2> lists{
            {{&w.bothUnratedList(), "双方未评价订单编号"}, {&w.buyerRatedList(), "对方已评价订单编号"}}};
        for (const auto& [list, first] : lists) {
            QCOMPARE(list->model()->rowCount(), 0);
            const QStringList expected{QString::fromUtf8(first), QStringLiteral("买家帐号"),
                                       QStringLiteral("交易成功时间"), QStringLiteral("到期时间")};
            for (int c = 0; c < expected.size(); ++c)
                QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), expected[c]);
            QVERIFY(list->focusPolicy() & Qt::TabFocus);
        }
        QVERIFY(w.mainBrowser().focusPolicy() & Qt::TabFocus);
        QVERIFY(w.avatarPicture().hasPicture());
        const QImage placeholder = w.avatarPicture().currentImage();
        QCOMPARE(placeholder.size(), QSize(80, 80));
        const QColor corner = placeholder.pixelColor(2, 2);
        QVERIFY(corner.blue() > 150 && corner.red() < 100);
    }

    void browserStartsOnItsStartAddress() {
        MainWindow other(&profile_, startAddress());
        // Nothing answers there in this test; the failed load still names the address.
        QTRY_COMPARE_WITH_TIMEOUT(other.mainBrowser().url().toString(),
                                  QString::fromStdString(startAddress()), 20000);
    }

    void enterDoesNotMoveTheFocus() {
        window_->activateWindow();
        window_->bothUnratedList().setFocus();
        QTRY_VERIFY(window_->bothUnratedList().hasFocus());
        QTest::keyClick(&window_->bothUnratedList(), Qt::Key_Return);
        QVERIFY(window_->bothUnratedList().hasFocus());
        QVERIFY(window_->isVisible());
    }

    void escapeGoesToItsHandlerFirst() {
        int asked = 0;
        bool take = true;
        window_->setEscapeHandler([&] {
            ++asked;
            return take;
        });
        window_->activateWindow();
        window_->buyerRatedList().setFocus();
        QTRY_VERIFY(window_->buyerRatedList().hasFocus());
        QTest::keyClick(&window_->buyerRatedList(), Qt::Key_Escape);
        QCOMPARE(asked, 1);
        QVERIFY(window_->isVisible());
        take = false;
        QTest::keyClick(&window_->buyerRatedList(), Qt::Key_Escape);
        QCOMPARE(asked, 2);
        QTRY_VERIFY(!window_->isVisible());
    }

    void escapeFromAListClosesTheWindow() {
        window_->activateWindow();
        window_->buyerRatedList().setFocus();
        QTRY_VERIFY(window_->buyerRatedList().hasFocus());
        QTest::keyClick(&window_->buyerRatedList(), Qt::Key_Escape);
        QTRY_VERIFY(!window_->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
