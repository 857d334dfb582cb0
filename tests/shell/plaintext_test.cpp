// SPDX-License-Identifier: GPL-3.0-or-later
// Text taken from pages reaches the screen as plain text: an order number and a nick holding markup
// show that markup literally in the list cells, their tips, the message box and the caption, and no
// picture named in it is requested.
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/windowcontrols.h"
#include "simulator.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWindow>

#include <algorithm>

using namespace quelbrin;

namespace {

const std::string markup = R"(<b>x</b><img src="http://img.market.test/x.png">)";

QString qMarkup() {
    return QString::fromStdString(markup);
}

// What a label shows for its text: rendered when Qt takes it for markup, as it is otherwise.
QString shownText(const QString& text, Qt::TextFormat format) {
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QLabel* visibleTip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

} // namespace

class PlainTextTest : public QObject {
    Q_OBJECT

private:
    test::Simulator simulator_;
    QWebEngineProfile profile_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowControls> controls_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(simulator_.running());
        QVERIFY(simulator_.clearLog());
        window_ = std::make_unique<MainWindow>(&profile_, "http://127.0.0.1:9/");
        controls_ = std::make_unique<WindowControls>(*window_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void listCellsAndTheirTipsShowMarkupLiterally() {
        OrderListView& list = window_->bothUnratedList();
        OrderRows& rows = list.rows();
        const int row = rows.insertOrder(0, markup);
        rows.setCellText(row, 1, markup);
        for (int column : {0, 1}) {
            const QModelIndex cell = list.model()->index(row, column);
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), qMarkup());
            list.scrollTo(cell);
            const QRect place = list.visualRect(cell);
            QVERIFY(!place.isEmpty());
            QHelpEvent help(QEvent::ToolTip, place.center(), list.viewport()->mapToGlobal(place.center()));
            QApplication::sendEvent(list.viewport(), &help);
            QTRY_VERIFY(visibleTip() != nullptr);
            QLabel* tip = visibleTip();
            QCOMPARE(shownText(tip->text(), tip->textFormat()), qMarkup());
            tip->hide();
        }
        rows.deleteRow(row);
    }

    void messageBoxShowsMarkupLiterally() {
        // Read and closed from a timer, whatever it shows, so that a failure cannot leave it waiting.
        QString shown;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                shown = shownText(label->text(), label->textFormat());
            seen = true;
            box->accept();
        });
        controls_->showMessage("复制成功", markup + " 复制成功");
        QVERIFY(seen);
        QCOMPARE(shown, qMarkup() + QStringLiteral(" 复制成功"));
    }

    void captionShowsMarkupLiterally() {
        const std::string nick = markup + "[*]";
        controls_->setWindowCaption(nick);
        QVERIFY(window_->windowHandle());
        QTRY_COMPARE(window_->windowHandle()->title(), QString::fromStdString(nick));
    }

    void noPictureNamedInTheMarkupIsRequested() {
        // Time for anything that would load the picture to have done so.
        QTest::qWait(500);
        const auto log = simulator_.requestLog();
        QVERIFY(std::none_of(log.begin(), log.end(), [](const test::LoggedRequest& request) {
            return request.host == "img.market.test" || request.path == "/x.png";
        }));
    }

    void cleanupTestCase() {
        controls_.reset();
        window_.reset();
    }
};

QTEST_MAIN(PlainTextTest)
#include "plaintext_test.moc"
