// SPDX-License-Identifier: GPL-3.0-or-later
// The control operations over the real main window: timers, status text, caption, buttons,
// clipboard, the message box and the avatar picture's decoding.
#include "orders/orderlistview.h"
#include "shell/avatarpicture.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/qteventpump.h"
#include "shell/statusstrip.h"
#include "shell/windowcontrols.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

using namespace quelbrin;

namespace {

// Reads a picture from the directory QUELBRIN_PICTURES names; an unreadable file gives empty
// Bytes, which the format cases catch with their non-empty check.
Bytes picture(const QString& name) {
    QFile file(QStringLiteral(QUELBRIN_PICTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// Copies the characters byte for byte, for data that is not a picture file.
Bytes text(std::string_view value) {
    return Bytes(value.begin(), value.end());
}

// Loose colour checks so that lossy formats still pass: strong red with little blue, or the
// reverse.
bool reddish(QColor c) {
    return c.red() > 180 && c.blue() < 90;
}
bool bluish(QColor c) {
    return c.blue() > 180 && c.red() < 90;
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private:
    // Declared first so it is destroyed last, after the window made with its address.
    QWebEngineProfile profile_;
    std::unique_ptr<MainWindow> window_;
    // Made from a reference to the window and reset before it in cleanup.
    std::unique_ptr<WindowControls> controls_;

private Q_SLOTS:
    // Each case gets a fresh window and controls, shown and exposed before it runs.
    void init() {
        window_ = std::make_unique<MainWindow>(&profile_, "http://127.0.0.1:9/");
        controls_ = std::make_unique<WindowControls>(*window_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        controls_.reset();
        window_.reset();
    }

    void samePeriodKeepsTheNextTick() {
        controls_->setTimerPeriod(Timer::keepAlive, 600000);
        QTest::qWait(300);
        const int before = window_->keepAliveTimer().remainingTime();
        // After 300 ms of a 600000 ms period at least 250 ms must be gone, leaving at most 599750
        // and still more than 0.
        QVERIFY(before > 0 && before <= 600000 - 250);
        controls_->setTimerPeriod(Timer::keepAlive, 600000);
        // Setting the period it already has keeps the countdown running instead of restarting it,
        // so the remaining time does not grow.
        QVERIFY(window_->keepAliveTimer().remainingTime() <= before);
        QCOMPARE(controls_->timerPeriod(Timer::keepAlive), 600000);
    }

    void anotherPeriodRestartsWithAFullPeriod() {
        controls_->setTimerPeriod(Timer::daysLeft, 600000);
        QTest::qWait(300);
        controls_->setTimerPeriod(Timer::daysLeft, 500000);
        QCOMPARE(controls_->timerPeriod(Timer::daysLeft), 500000);
        // A different period restarts with the whole new period, more than 499750 ms left right
        // after; the other timer, never set, reports 0.
        QVERIFY(window_->daysLeftTimer().remainingTime() > 500000 - 250);
        QCOMPARE(controls_->timerPeriod(Timer::keepAlive), 0);
    }

    void positivePeriodTicks() {
        QSignalSpy ticks(&window_->daysLeftTimer(), &PeriodTimer::tick);
        controls_->setTimerPeriod(Timer::daysLeft, 30);
        // QTRY_VERIFY keeps the event loop running until the check holds or times out, so two
        // ticks at 30 ms show the timer repeats.
        QTRY_VERIFY(ticks.count() >= 2);
    }

    void zeroOrNegativeStops_data() {
        QTest::addColumn<int>("period");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }

    void zeroOrNegativeStops() {
        QFETCH(int, period);
        QSignalSpy ticks(&window_->keepAliveTimer(), &PeriodTimer::tick);
        controls_->setTimerPeriod(Timer::keepAlive, 20);
        QTRY_VERIFY(ticks.count() >= 1);
        controls_->setTimerPeriod(Timer::keepAlive, period);
        // Ticks from before the stop are cleared so only the 200 ms after it count.
        ticks.clear();
        QTest::qWait(200);
        QCOMPARE(ticks.count(), 0);
        // Zero and negative periods both stop the timer, and the period then reads 0 rather than
        // the value given, with remaining time -1.
        QCOMPARE(controls_->timerPeriod(Timer::keepAlive), 0);
        QCOMPARE(window_->keepAliveTimer().remainingTime(), -1);
    }

    void statusTextGoesToItsPartOnly() {
        // Writing part 1 twice keeps only the last text; parts 2 and -1 do not exist, so those
        // writes are ignored and part 0 keeps its own text.
        controls_->setStatusText(1, "正在获取第1页");
        controls_->setStatusText(1, "完");
        QCOMPARE(window_->statusBar().partText(1), QStringLiteral("完"));
        controls_->setStatusText(2, "x");
        controls_->setStatusText(-1, "x");
        QCOMPARE(window_->statusBar().partText(0), QStringLiteral("状态"));
        QCOMPARE(window_->statusBar().partText(1), QStringLiteral("完"));
    }

    void aLongMessageReadsWholeUnderThePointer() {
        const QString text =
            QStringLiteral("订单存档正被另一个程序使用，本次取到的订单只留在内存中；"
                           "已载入上次的订单：双方未评价7单（12-13 22:48获取），<b>对方</b>已评价0单");
        controls_->setStatusText(1, text.toStdString());
        QLabel* message = window_->statusBar().part(1);
        // The tooltip carries the whole message HTML-escaped, so a long text cut off in the label
        // can still be read and the <b> in it shows as text, not bold markup.
        QVERIFY(message->toolTip().contains(text.toHtmlEscaped()));
        // Marketplace words in it stay words.
        QVERIFY(!message->toolTip().contains(QStringLiteral("<b>")));
        controls_->setStatusText(1, "");
        // An empty message clears the tooltip; part 0 never had one.
        QVERIFY(message->toolTip().isEmpty());
        QVERIFY(window_->statusBar().part(0)->toolTip().isEmpty());
    }

    void progressShowsKOfNAtTheRightEndOfTheMessagePart() {
        StatusStrip& bar = window_->statusBar();
        QProgressBar* progress = bar.progressBar();
        QLabel* message = bar.part(1);
        QVERIFY(!progress->isVisible());
        controls_->setStatusText(1, "正在获取订单号3356871234567890的成交时间");
        // Each done/total pair, from 0 of 12 to 12 of 12, shows the bar with value done, maximum
        // total and text "done/total".
        for (const auto& [done, total] : {std::pair{0, 12}, std::pair{5, 12}, std::pair{12, 12}}) {
            controls_->showProgress(done, total);
            QVERIFY(progress->isVisible());
            QCOMPARE(progress->value(), done);
            QCOMPARE(progress->maximum(), total);
            QCOMPARE(progress->text(), QStringLiteral("%1/%2").arg(done).arg(total));
        }
        // The bar is a child of the message label and lies inside its frame, its right edge within
        // 2 pixels of the frame's inner right edge.
        QCOMPARE(progress->parentWidget(), message);
        const int frame = message->frameWidth();
        const QRect inside = message->rect().adjusted(frame, frame, -frame, -frame);
        QVERIFY(inside.contains(progress->geometry()));
        QVERIFY(inside.right() - progress->geometry().right() <= 2);
        // The message keeps its text and stops short of the bar.
        QCOMPARE(bar.partText(1), QStringLiteral("正在获取订单号3356871234567890的成交时间"));
        // The label's contents end left of the bar, so the message is not drawn under it.
        QVERIFY(message->contentsRect().right() < progress->x());

        // A total of 0 or below hides the bar whatever done is, and the label's right margin
        // returns to 0; a positive total shows it again.
        controls_->showProgress(12, 0);
        QVERIFY(!progress->isVisible());
        QCOMPARE(message->contentsMargins().right(), 0);
        controls_->showProgress(3, 4);
        QVERIFY(progress->isVisible());
        controls_->showProgress(0, -1);
        QVERIFY(!progress->isVisible());
    }

    void countsStandBesideTheMessagesInsideTheStatusBar() {
        StatusStrip& bar = window_->statusBar();
        QLabel* counts = bar.summary();
        // The summary label starts hidden and appears only once a summary is given.
        QVERIFY(!counts->isVisible());
        const QString text =
            QStringLiteral("双方未评价 37 单，24小时内到期 3 单；对方已评价 5 单，24小时内到期 0 单");
        controls_->setStatusText(1, "全部未评价订单获取完毕");
        controls_->showListSummary(text.toStdString());
        QVERIFY(counts->isVisible());
        QCOMPARE(counts->text(), text);
        QCOMPARE(bar.partText(1), QStringLiteral("全部未评价订单获取完毕"));
        // The summary goes into the status bar, not the window title, which keeps its default.
        QCOMPARE(window_->windowTitle(), QStringLiteral("Quelbrin"));
        // Whole, inside the message part, and left of the progress bar while a run goes on.
        QVERIFY(counts->width() >= counts->fontMetrics().horizontalAdvance(text));
        controls_->showProgress(1, 3);
        QVERIFY(bar.part(1)->rect().contains(counts->geometry()));
        QVERIFY(counts->geometry().right() < bar.progressBar()->x());
        // The label's rectangle in window coordinates, checked against each order list so they
        // never overlap.
        const QRect onWindow(counts->mapTo(window_.get(), QPoint(0, 0)), counts->size());
        for (QWidget* other :
             std::initializer_list<QWidget*>{&window_->bothUnratedList(), &window_->buyerRatedList()}) {
            const QRect place(other->mapTo(window_.get(), QPoint(0, 0)), other->size());
            QVERIFY(!place.intersects(onWindow));
        }
        QVERIFY(window_->statusBar().geometry().contains(onWindow));
        // Nothing covers the label: the widget found at its centre is the label itself.
        QVERIFY(window_->childAt(onWindow.center()) == counts);
        // An empty summary hides the label again.
        controls_->showListSummary("");
        QVERIFY(!counts->isVisible());
    }

    void captionAndButtons() {
        controls_->setWindowCaption("卖家小明");
        QCOMPARE(window_->windowTitle(), QStringLiteral("卖家小明"));
        QSignalSpy clicked(&window_->buyerRatedButton(), &QPushButton::clicked);
        // Only the named button is enabled; the other stays off, and a click reaches the clicked
        // signal only while the button is enabled.
        controls_->setButtonEnabled(Button::buyerRated, true);
        QVERIFY(window_->buyerRatedButton().isEnabled());
        QVERIFY(!window_->bothUnratedButton().isEnabled());
        QTest::mouseClick(&window_->buyerRatedButton(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        controls_->setButtonEnabled(Button::buyerRated, false);
        QTest::mouseClick(&window_->buyerRatedButton(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void clipboardTakesTheText() {
        QVERIFY(controls_->copyToClipboard("3356871234567890"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3356871234567890"));
    }

    void messageBoxIsModalWithOneOkAndNoIcon() {
        bool seen = false;
        // showMessage runs a modal box and returns only once it closes, so the checks are queued
        // to run inside that box's event loop; the scope guard closes the box even when a QCOMPARE
        // returns early, or the case would hang.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            const auto closeBox = qScopeGuard([box] { box->done(0); });
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QCOMPARE(box->parentWidget(), window_.get());
            QCOMPARE(box->windowTitle(), QStringLiteral("复制成功"));
            QCOMPARE(box->text(), QStringLiteral("123 复制成功"));
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
            seen = true;
        });
        controls_->showMessage("复制成功", "123 复制成功");
        // seen shows the queued checks ran to their end before showMessage returned.
        QVERIFY(seen);
    }

    void avatarDecodesEachListedFormat_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("animated");
        // The format goes into the column as an int, so the column needs no meta-type for
        // PictureFormat.
        QTest::newRow("jpeg") << "split.jpg" << int(PictureFormat::jpeg) << false;
        QTest::newRow("bmp") << "split.bmp" << int(PictureFormat::bmp) << false;
        QTest::newRow("ico") << "split.ico" << int(PictureFormat::ico) << false;
        QTest::newRow("cur") << "split.cur" << int(PictureFormat::cur) << false;
        QTest::newRow("gif87a") << "split87.gif" << int(PictureFormat::gif87a) << false;
        QTest::newRow("gif89a animated") << "blink89.gif" << int(PictureFormat::gif89a) << true;
        QTest::newRow("pcx 24-bit") << "split24.pcx" << int(PictureFormat::pcx) << false;
        QTest::newRow("pcx 8-bit palette") << "split8.pcx" << int(PictureFormat::pcx) << false;
        QTest::newRow("png") << "split.png" << int(PictureFormat::png) << false;
    }

    void avatarDecodesEachListedFormat() {
        QFETCH(QString, file);
        QFETCH(int, format);
        QFETCH(bool, animated);
        const Bytes bytes = picture(file);
        QVERIFY(!bytes.empty());
        // pictureFormatOf must name the format from the bytes alone, before setPictureBytes
        // decodes them.
        QCOMPARE(int(pictureFormatOf(bytes)), format);
        controls_->setPictureBytes(bytes);
        AvatarPicture& avatar = window_->avatarPicture();
        QVERIFY(avatar.hasPicture());
        QCOMPARE(avatar.isAnimated(), animated);
        const QImage image = avatar.currentImage();
        // Each picture is 16×16, red at (2, 8) on the left and blue at (13, 8) on the right.
        QCOMPARE(image.size(), QSize(16, 16));
        QVERIFY(reddish(image.pixelColor(2, 8)));
        QVERIFY(bluish(image.pixelColor(13, 8)));
        if (animated) {
            // The second frame is the first mirrored.
            QTRY_VERIFY(bluish(avatar.currentImage().pixelColor(2, 8)));
        }
        const QImage painted = avatar.grab().toImage();
        // The widget paints at 80×80 device-independent pixels, and dividing by devicePixelRatio
        // keeps the check true on high-DPI screens; the left pixel may be blue because an animated
        // picture may have moved to its mirrored frame.
        QCOMPARE(painted.size() / painted.devicePixelRatio(), QSize(80, 80));
        QVERIFY(reddish(painted.pixelColor(QPoint(5, 40) * painted.devicePixelRatio())) ||
                bluish(painted.pixelColor(QPoint(5, 40) * painted.devicePixelRatio())));
    }

    void avatarRefusesEverythingElse_data() {
        QTest::addColumn<Bytes>("bytes");
        // Refused although Qt has a reader for it, so only the listed formats are accepted.
        QTest::newRow("ppm, which Qt could read") << picture(QStringLiteral("split.ppm"));
        QTest::newRow("empty") << Bytes{};
        QTest::newRow("html") << text("<html>not a picture</html>");
        // A right signature with a broken body must still be refused, so decoding, not the first
        // bytes, decides.
        QTest::newRow("jpeg signature, broken body") << text("\xFF\xD8\xFF\xE0garbage");
        QTest::newRow("png signature, broken body") << text("\x89PNG\r\n\x1A\nbroken");
        QTest::newRow("pcx signature, short header") << text("\x0A\x05\x01\x08");
        QTest::newRow("gif89a signature only") << text("GIF89a");
        QTest::newRow("pcx without run-length coding") << [] {
            Bytes pcx = picture(QStringLiteral("split24.pcx"));
            // Byte 2 of the header is cleared, the byte the row name calls run-length coding.
            pcx[2] = 0;
            return pcx;
        }();
    }

    void avatarRefusesEverythingElse() {
        QFETCH(Bytes, bytes);
        // A good picture is set first, so each case shows that a refused input clears it rather
        // than merely not setting one.
        controls_->setPictureBytes(picture(QStringLiteral("split.png")));
        QVERIFY(window_->avatarPicture().hasPicture());
        controls_->setPictureBytes(bytes);
        QVERIFY(!window_->avatarPicture().hasPicture());
        QVERIFY(!window_->avatarPicture().isAnimated());
    }

    void avatarShowsPlaceholderForPictureBeyondLimits_data() {
        QTest::addColumn<Bytes>("bytes");
        QTest::newRow("png wider than the side limit") << [] {
            // One pixel wider than maxSide and two high, so only the side limit is crossed.
            QImage wide(PictureLimits::maxSide + 1, 2, QImage::Format_RGB32);
            wide.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            wide.save(&buffer, "PNG");
            return Bytes(png.begin(), png.end());
        }();
        QTest::newRow("png past the byte limit") << [] {
            Bytes png = picture(QStringLiteral("split.png"));
            // resize pads the valid PNG to one byte past maxBytes, so its size alone crosses the
            // limit.
            png.resize(PictureLimits::maxBytes + 1);
            return png;
        }();
        QTest::newRow("gif89a with too many frames") << [] {
            std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF", 19);
            // i runs from 0 to maxFrames inclusive, appending maxFrames + 1 frames, one over the
            // limit.
            for (int i = 0; i <= PictureLimits::maxFrames; ++i)
                gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
            gif.append(";");
            return text(gif);
        }();
    }

    void avatarShowsPlaceholderForPictureBeyondLimits() {
        QFETCH(Bytes, bytes);
        const QImage placeholder(QStringLiteral(":/quelbrin/avatar-placeholder.png"));
        controls_->setPictureBytes(picture(QStringLiteral("split.png")));
        // A real picture shows first, so matching the placeholder afterwards shows the replacement
        // happened.
        QVERIFY(window_->avatarPicture().currentImage() != placeholder);
        controls_->setPictureBytes(bytes);
        QVERIFY(!window_->avatarPicture().isAnimated());
        // A picture past any limit is replaced by the placeholder image and never shows as
        // animated.
        QCOMPARE(window_->avatarPicture().currentImage(), placeholder);
    }

    void delayProcessingDispatchesWithoutSpinning() {
        QtEventPump pump;
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);
        QElapsedTimer wall;
        wall.start();
        // The delay must both wait about 200 ms and keep dispatching meanwhile: the 10 ms timer
        // has to fire at least three times; 199 allows a millisecond of clock rounding.
        pump.delayProcessingEvents(200);
        QVERIFY(wall.elapsed() >= 199);
        QVERIFY(ticks >= 3);
        // Zero and negative delays must return without blocking.
        pump.delayProcessingEvents(0);
        pump.delayProcessingEvents(-1);

        bool queued = false;
        // A queued call runs only when the loop dispatches, so one processEvents call must be
        // enough to run it.
        QMetaObject::invokeMethod(
            this, [&] { queued = true; }, Qt::QueuedConnection);
        pump.processEvents();
        QVERIFY(queued);
    }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
