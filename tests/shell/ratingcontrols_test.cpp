// SPDX-License-Identifier: GPL-3.0-or-later
// What the seller meets before a rating batch: the saved comments, the dialog and its second
// question, and the button that follows the lists' selection and stops a running batch.
#include "orders/orderlistview.h"
#include "orders/orderrows.h"
#include "shell/commentbook.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace quelbrin;

namespace {

const QString firstComment = QString::fromUtf8(CommentBook::firstComment);

// Answers the next modal box from the event loop, remembering its text.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            texts.append(box->text());
            box->button(answer_)->click();
        });
        timer_.start();
    }
    QStringList texts;

private:
    QMessageBox::StandardButton answer_;
    QTimer timer_;
};

} // namespace

class RatingControlsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;

    std::unique_ptr<CommentBook> freshBook() {
        settings_ =
            std::make_unique<QSettings>(dir_.filePath(QStringLiteral("quelbrin.conf")), QSettings::IniFormat);
        return std::make_unique<CommentBook>(*settings_);
    }

    static void addRows(OrderListView& list, int count) {
        for (int i = 0; i < count; ++i)
            list.rows().insertOrder(list.rows().rowCount(), std::to_string(100 + i));
    }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(dir_.filePath(QStringLiteral("quelbrin.conf")));
    }

    void theFirstStartHasOneCommentAndEveryChangeIsKept() {
        auto book = freshBook();
        QCOMPARE(book->comments(), QStringList{firstComment});
        QVERIFY(book->add(QStringLiteral("  发货快，好买家  ")));
        QVERIFY(!book->add(QStringLiteral("发货快，好买家"))); // already there
        QVERIFY(!book->add(QStringLiteral("   ")));
        QVERIFY(book->replace(0, QStringLiteral("<b>\"好\"</b>, 谢谢")));
        QVERIFY(!book->replace(5, QStringLiteral("x")));
        // Another reader of the same settings file, as after a restart.
        QSettings again(dir_.filePath(QStringLiteral("quelbrin.conf")), QSettings::IniFormat);
        QCOMPARE(CommentBook(again).comments(),
                 (QStringList{QStringLiteral("<b>\"好\"</b>, 谢谢"), QStringLiteral("发货快，好买家")}));

        QVERIFY(book->remove(1));
        QVERIFY(book->remove(0));
        QVERIFY(!book->remove(0));
        // Emptied by the seller is not a first start.
        QSettings emptied(dir_.filePath(QStringLiteral("quelbrin.conf")), QSettings::IniFormat);
        QCOMPARE(CommentBook(emptied).comments(), QStringList());
    }

    void theDialogSaysWhichSelectedRowsItLeavesOut_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("expired");
        QTest::addColumn<int>("unconfirmed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("none left out") << 7 << 0 << 0 << QStringLiteral("评价所选7单") << true;
        QTest::newRow("past their window")
            << 12 << 2 << 0 << QStringLiteral("所选12单中2单已过评价期限，将评价10单") << true;
        QTest::newRow("unconfirmed") << 3 << 0 << 1 << QStringLiteral("所选3单中1单待确认，将评价2单")
                                     << true;
        QTest::newRow("both") << 12 << 2 << 1
                              << QStringLiteral("所选12单中2单已过评价期限，1单待确认，将评价9单") << true;
        QTest::newRow("nothing left")
            << 2 << 2 << 0 << QStringLiteral("所选2单中2单已过评价期限，将评价0单") << false;
    }

    void theDialogSaysWhichSelectedRowsItLeavesOut() {
        QFETCH(int, selected);
        QFETCH(int, expired);
        QFETCH(int, unconfirmed);
        QFETCH(QString, text);
        QFETCH(bool, okEnabled);
        auto book = freshBook();
        RatingDialog dialog(selected, expired, unconfirmed, *book);
        QCOMPARE(dialog.countLabel().text(), text);
        QCOMPARE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), okEnabled);
    }

    void theDialogNamesTheCountAndStartsWithGoodAndTheFirstComment() {
        auto book = freshBook();
        RatingDialog dialog(7, *book);
        QCOMPARE(dialog.countLabel().text(), QStringLiteral("评价所选7单"));
        QVERIFY(dialog.choice(RatingResult::good).isChecked());
        QCOMPARE(dialog.result(), RatingResult::good);
        QCOMPARE(dialog.comment(), firstComment);
        QCOMPARE(dialog.commentBox().count(), 1);
    }

    void theDialogAddsChangesAndRemovesSavedComments() {
        auto book = freshBook();
        RatingDialog dialog(2, *book);
        dialog.commentBox().setEditText(QStringLiteral("谢谢惠顾"));
        QTest::mouseClick(&dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(book->comments(), (QStringList{firstComment, QStringLiteral("谢谢惠顾")}));
        QCOMPARE(dialog.commentBox().currentIndex(), 1);
        QCOMPARE(dialog.comment(), QStringLiteral("谢谢惠顾"));

        dialog.commentBox().setEditText(QStringLiteral("谢谢惠顾，欢迎再来"));
        QTest::mouseClick(&dialog.changeButton(), Qt::LeftButton);
        QCOMPARE(book->comments(), (QStringList{firstComment, QStringLiteral("谢谢惠顾，欢迎再来")}));

        dialog.commentBox().setCurrentIndex(0);
        QTest::mouseClick(&dialog.removeButton(), Qt::LeftButton);
        QCOMPARE(book->comments(), QStringList{QStringLiteral("谢谢惠顾，欢迎再来")});
        QCOMPARE(dialog.commentBox().count(), 1);
        QCOMPARE(dialog.comment(), QStringLiteral("谢谢惠顾，欢迎再来"));

        QTest::mouseClick(&dialog.removeButton(), Qt::LeftButton);
        QVERIFY(book->comments().isEmpty());
        QVERIFY(!dialog.removeButton().isEnabled());
        // A comment typed but not saved is sent as typed.
        dialog.commentBox().setEditText(QStringLiteral("只这一次"));
        QCOMPARE(dialog.comment(), QStringLiteral("只这一次"));
        QVERIFY(book->comments().isEmpty());
    }

    void goodNeedsNoSecondQuestion() {
        auto book = freshBook();
        RatingDialog dialog(3, *book);
        BoxAnswerer answerer(QMessageBox::Yes);
        QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(answerer.texts.isEmpty());
    }

    void neutralAndBadAreAskedOnceMoreNamingTheCount_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("question");
        QTest::newRow("neutral") << int(RatingResult::neutral) << QStringLiteral("确定给所选3单全部中评吗？");
        QTest::newRow("bad") << int(RatingResult::bad) << QStringLiteral("确定给所选3单全部差评吗？");
    }

    void neutralAndBadAreAskedOnceMoreNamingTheCount() {
        QFETCH(int, result);
        QFETCH(QString, question);
        const auto chosen = static_cast<RatingResult>(result);
        auto book = freshBook();
        RatingDialog dialog(3, *book);
        dialog.choice(chosen).setChecked(true);
        {
            // No: the dialog stays, nothing is decided.
            BoxAnswerer no(QMessageBox::No);
            QTimer::singleShot(0, &dialog, [&] {
                dialog.accept();
                QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
            });
            QCOMPARE(dialog.exec(), int(QDialog::Rejected));
            QCOMPARE(no.texts, QStringList{question});
        }
        BoxAnswerer yes(QMessageBox::Yes);
        QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(yes.texts, QStringList{question});
        QCOMPARE(dialog.result(), chosen);
    }

    void theButtonNeedsLeaveAndASelectionAndStopsARunningBatch() {
        OrderListView both({"a", "b", "c", "d"});
        OrderListView buyer({"a", "b", "c", "d"});
        addRows(both, 3);
        addRows(buyer, 2);
        RateOrdersButton button;
        button.serveLists({&both, &buyer});
        QCOMPARE(button.text(), QStringLiteral("批量评价"));
        QVERIFY(!button.isEnabled());

        button.setAllowed(true);
        QVERIFY(!button.isEnabled()); // nothing selected
        buyer.selectionModel()->select(buyer.model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(button.isEnabled());
        QVERIFY(button.menuAction().isEnabled());

        button.setAllowed(false); // a run started
        QVERIFY(!button.isEnabled());
        QVERIFY(!button.menuAction().isEnabled());
        button.setAllowed(true);

        // The selected row leaving its list leaves nothing selected.
        buyer.rows().deleteRow(1);
        QVERIFY(!button.isEnabled());

        button.setRunning(true);
        QVERIFY(button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("停止"));
        QCOMPARE(button.menuAction().text(), QStringLiteral("停止"));
        button.setRunning(false);
        QCOMPARE(button.text(), QStringLiteral("批量评价"));
        QVERIFY(!button.isEnabled());
    }

    void theListsKeyboardMenuOffersTheSameCommand() {
        OrderListView list({"a", "b", "c", "d"});
        addRows(list, 2);
        RateOrdersButton button;
        button.serveLists({&list});
        button.setAllowed(true);
        list.selectionModel()->select(list.model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] { ++clicks; });
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QStringList offered;
        QTimer::singleShot(100, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions())
                if (action->isEnabled())
                    offered.append(action->text());
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("批量评价"))
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                list.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(list.viewport(), &event);
        QCOMPARE(offered, (QStringList{QStringLiteral("复制选中的行"), QStringLiteral("批量评价")}));
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(RatingControlsTest)
#include "ratingcontrols_test.moc"
