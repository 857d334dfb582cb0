// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/daysleft.h"
#include "orders/ordering.h"
#include "orders/orderlistview.h"
#include "orders/urgencydelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace quelbrin;

namespace {

const std::array<const char*, orderColumnCount> titles{"对方已评价订单编号", "买家帐号", "交易成功时间",
                                                       "到期时间"};

// A window holding one list and a field to move the keyboard focus to.
struct Window {
    QWidget top;
    OrderListView* list;
    QLineEdit* elsewhere;

    Window() {
        auto* layout = new QVBoxLayout(&top);
        list = new OrderListView(titles);
        elsewhere = new QLineEdit;
        layout->addWidget(list);
        layout->addWidget(elsewhere);
        top.resize(640, 480);
        top.show();
        top.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
    }

    void fill(int count) {
        for (int i = count - 1; i >= 0; --i)
            list->rows().insertOrder(0, "order" + std::to_string(i));
    }

    QPoint rowPoint(int row) const { return list->visualRect(list->model()->index(row, 1)).center(); }
    QPoint emptyPoint() const { return QPoint(10, list->viewport()->height() - 5); }
};

void selectRow(OrderListView* list, int row) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// What a real double-click delivers: press, release, double-click, release.
void doubleClick(QWidget* viewport, Qt::MouseButton button, QPoint at) {
    QTest::mousePress(viewport, button, {}, at);
    QTest::mouseRelease(viewport, button, {}, at);
    QTest::mouseDClick(viewport, button, {}, at);
    QTest::mouseRelease(viewport, button, {}, at);
}

// Lets a test see the colours the delegate hands the style for a cell.
struct DelegateProbe : UrgencyDelegate {
    using UrgencyDelegate::initStyleOption;
};

QStyleOptionViewItem cellOption(const QPalette& palette, bool selected) {
    QStyleOptionViewItem option;
    option.palette = palette;
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    return option;
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Hue bands of the three marks; grey has next to no saturation.
bool looksLike(Urgency urgency, const QColor& colour) {
    const int hue = colour.hslHue();
    const bool saturated = colour.hslSaturationF() > 0.4;
    switch (urgency) {
    case Urgency::past:
        return colour.hslSaturationF() < 0.15;
    case Urgency::urgent:
        return saturated && (hue <= 12 || hue >= 348);
    case Urgency::soon:
        return saturated && hue >= 25 && hue <= 50;
    case Urgency::none:
        break;
    }
    return false;
}

void ctrlClick(OrderListView* list, QPoint at) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
}

} // namespace

class OrderListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnsAndSettings();
    void rowOperationsKeepTheViewInStep();
    void anUnconfirmedRatingIsMarkedInItsRowAndSaidInItsDaysLeftTip();
    void anOrderKeptFromTheGuardIsMarkedBesideItsDaysLeft();
    void selectionFollowsItsRowThroughSortInsertAndDelete();
    void rightPressIsReportedBeforeTheListReacts();
    void doubleClickReportsTheRowItSelected();
    void doubleClickOnEmptyPartClearsTheSelection();
    void headerClicksAreReportedWithTheirColumn();
    void selectionIsDrawnOnlyWhileFocused();
    void urgencyColoursFollowTheFigure_data();
    void urgencyColoursFollowTheFigure();
    void urgentCellIsPaintedInItsColour();
    void ctrlCCopiesTheSelectedRowsWithAHeader();
    void keyboardMenuCopiesAndTheMouseGetsNoMenu();
    void doubleClickActsOnTheRowUnderThePointerAmongSeveral();
};

void OrderListViewTest::columnsAndSettings() {
    Window w;
    OrderListView* list = w.list;
    QAbstractItemModel* model = list->model();
    QCOMPARE(model->columnCount(), 4);
    const int widths[] = {120, 210, 130, 70};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(titles[c]));
        QCOMPARE(list->columnWidth(c), widths[c]);
    }
    w.list->rows().insertOrder(0, "1");
    const auto align = [&](int c) { return model->index(0, c).data(Qt::TextAlignmentRole).toInt(); };
    QVERIFY(align(3) & Qt::AlignRight);
    for (int c = 0; c < 3; ++c)
        QVERIFY(align(c) & Qt::AlignLeft);

    QVERIFY(!list->rootIsDecorated());
    QVERIFY(list->uniformRowHeights());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list->isSortingEnabled());
    QVERIFY(!list->isHeaderHidden());
    QVERIFY(!list->header()->sectionsMovable());
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(list->frameShadow(), QFrame::Sunken);
    QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(list->palette().color(QPalette::Text), QColor(Qt::black));
}

void OrderListViewTest::anUnconfirmedRatingIsMarkedInItsRowAndSaidInItsDaysLeftTip() {
    Window w;
    OrderRows& rows = w.list->rows();
    QAbstractItemModel* model = w.list->model();
    rows.insertOrder(0, "111");
    rows.setDaysLeft(0, "9.8天", 9.8);
    rows.setRatingSkipped(0, true);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    rows.setRatingUnconfirmed(0, true);
    QCOMPARE(changed.count(), 1);
    const QString tip =
        QString::fromUtf8(ratingUnconfirmedTip.data(), qsizetype(ratingUnconfirmedTip.size()));
    QVERIFY(tip.startsWith(QStringLiteral("待确认")));
    QCOMPARE(model->index(0, daysLeftColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("9.8天\n") + tip);
    QCOMPARE(model->index(0, orderNumberColumn).data(Qt::ToolTipRole).toString(), tip);
    // The mark of the stronger state: never submitted again, rather than left for a retry.
    QCOMPARE(model->index(0, orderNumberColumn).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(),
             QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16).toImage());
    QCOMPARE(model->index(0, daysLeftColumn).data().toString(), QStringLiteral("9.8天"));
    rows.setRatingUnconfirmed(0, false);
    QCOMPARE(model->index(0, daysLeftColumn).data(Qt::ToolTipRole).toString(), QStringLiteral("9.8天"));
    QCOMPARE(model->index(0, orderNumberColumn).data(Qt::ToolTipRole).toString(),
             QString::fromUtf8(ratingSkippedTip.data(), qsizetype(ratingSkippedTip.size())));
}

void OrderListViewTest::anOrderKeptFromTheGuardIsMarkedBesideItsDaysLeft() {
    Window w;
    OrderRows& rows = w.list->rows();
    QAbstractItemModel* model = w.list->model();
    rows.insertOrder(0, "111");
    rows.setDaysLeft(0, "0.3天", 0.3);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    rows.setGuardExcluded(0, true);
    rows.setGuardExcluded(0, true);
    QCOMPARE(changed.count(), 1);
    const QString excluded = QString::fromUtf8(guardExcludedTip.data(), qsizetype(guardExcludedTip.size()));
    QVERIFY(excluded.startsWith(QStringLiteral("不自动评价")));
    const QModelIndex days = model->index(0, daysLeftColumn);
    QCOMPARE(days.data(Qt::ToolTipRole).toString(), QStringLiteral("0.3天\n") + excluded);
    QVERIFY(!days.data(Qt::DecorationRole).value<QIcon>().isNull());
    // The number cell keeps its own marks, and both tips are said where both hold.
    QVERIFY(model->index(0, orderNumberColumn).data(Qt::DecorationRole).isNull());
    rows.setRatingUnconfirmed(0, true);
    const QString unconfirmed =
        QString::fromUtf8(ratingUnconfirmedTip.data(), qsizetype(ratingUnconfirmedTip.size()));
    QCOMPARE(days.data(Qt::ToolTipRole).toString(),
             QStringLiteral("0.3天\n") + unconfirmed + u'\n' + excluded);
    rows.setRatingUnconfirmed(0, false);
    rows.setGuardExcluded(0, false);
    QCOMPARE(days.data(Qt::ToolTipRole).toString(), QStringLiteral("0.3天"));
    QVERIFY(days.data(Qt::DecorationRole).isNull());
}

void OrderListViewTest::rowOperationsKeepTheViewInStep() {
    Window w;
    OrderRows& rows = w.list->rows();
    QAbstractItemModel* model = w.list->model();
    QCOMPARE(rows.selectedRow(), -1);

    QCOMPARE(rows.insertOrder(0, "111"), 0);
    QCOMPARE(rows.insertOrder(0, "222"), 0);
    QCOMPARE(rows.insertOrder(99, "333"), 2);
    QCOMPARE(rows.insertOrder(-1, "444"), 3);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("222"));
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("444"));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    rows.setCellText(1, 1, "买家甲");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("买家甲"));
    QCOMPARE(model->index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("买家甲"));
    rows.setCellText(9, 1, "nobody");
    rows.setCellText(1, 7, "nowhere");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rows.cellText(9, 0), std::string());

    QCOMPARE(rows.findOrder("333"), 2);
    QCOMPARE(rows.findOrder("33"), -1);

    rows.deleteRow(-1);
    rows.deleteRow(4);
    QCOMPARE(model->rowCount(), 4);
    rows.deleteRow(0);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("111"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("买家甲"));
}

void OrderListViewTest::selectionFollowsItsRowThroughSortInsertAndDelete() {
    Window w;
    OrderRows& rows = w.list->rows();
    w.fill(4); // order0 .. order3
    selectRow(w.list, 1);
    QCOMPARE(rows.selectedRow(), 1);

    // Reverse the rows: order3 order2 order1 order0.
    for (int r = 0; r < 4; ++r)
        rows.setRowValue(r, 10 - r);
    rows.sortRows([](std::int32_t a, std::int32_t b) { return a - b; });
    QCOMPARE(rows.cellText(0, 0), std::string("order3"));
    QCOMPARE(w.list->model()->index(0, 0).data().toString(), QStringLiteral("order3"));
    QCOMPARE(rows.selectedRow(), 2);
    QCOMPARE(rows.cellText(rows.selectedRow(), 0), std::string("order1"));

    rows.insertOrder(0, "new");
    QCOMPARE(rows.cellText(rows.selectedRow(), 0), std::string("order1"));
    rows.deleteRow(0);
    QCOMPARE(rows.cellText(rows.selectedRow(), 0), std::string("order1"));
    rows.deleteRow(rows.selectedRow());
    QCOMPARE(rows.selectedRow(), -1);
}

void OrderListViewTest::rightPressIsReportedBeforeTheListReacts() {
    Window w;
    w.fill(8);
    selectRow(w.list, 2);
    int seen = -2;
    QObject::connect(w.list, &OrderListView::rightButtonPressed,
                     [&] { seen = w.list->rows().selectedRow(); });
    QTest::mousePress(w.list->viewport(), Qt::RightButton, {}, w.rowPoint(5));
    QTest::mouseRelease(w.list->viewport(), Qt::RightButton, {}, w.rowPoint(5));
    QCOMPARE(seen, 2);

    seen = -2;
    QTest::mousePress(w.list->viewport(), Qt::LeftButton, {}, w.rowPoint(3));
    QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, {}, w.rowPoint(3));
    QCOMPARE(seen, -2); // a left press is not reported
    QCOMPARE(w.list->rows().selectedRow(), 3);
}

void OrderListViewTest::doubleClickReportsTheRowItSelected() {
    Window w;
    w.fill(8);
    selectRow(w.list, 0);
    QSignalSpy doubled(w.list, &OrderListView::rowDoubleClicked);
    int seen = -2;
    QObject::connect(w.list, &OrderListView::rowDoubleClicked, [&] { seen = w.list->rows().selectedRow(); });
    doubleClick(w.list->viewport(), Qt::LeftButton, w.rowPoint(4));
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(seen, 4);

    // A right double-click is two right presses and no double-click.
    QSignalSpy rightPresses(w.list, &OrderListView::rightButtonPressed);
    doubleClick(w.list->viewport(), Qt::RightButton, w.rowPoint(6));
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(rightPresses.count(), 2);
}

void OrderListViewTest::doubleClickOnEmptyPartClearsTheSelection() {
    Window w;
    w.fill(3);
    selectRow(w.list, 1);
    int seen = -2;
    QObject::connect(w.list, &OrderListView::rowDoubleClicked, [&] { seen = w.list->rows().selectedRow(); });
    doubleClick(w.list->viewport(), Qt::LeftButton, w.emptyPoint());
    QCOMPARE(seen, -1);
    QCOMPARE(w.list->rows().selectedRow(), -1);
}

void OrderListViewTest::headerClicksAreReportedWithTheirColumn() {
    Window w;
    w.fill(3);
    QSignalSpy clicked(w.list, &OrderListView::headerClicked);
    QHeaderView* head = w.list->header();
    for (int c : {3, 0, 2}) {
        const QPoint at(head->sectionViewportPosition(c) + head->sectionSize(c) / 2, head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(clicked.at(0).at(0).toInt(), 3);
    QCOMPARE(clicked.at(1).at(0).toInt(), 0);
    QCOMPARE(clicked.at(2).at(0).toInt(), 2);
    // No sorting of its own.
    QCOMPARE(w.list->rows().cellText(0, 0), std::string("order0"));
}

void OrderListViewTest::selectionIsDrawnOnlyWhileFocused() {
    Window w;
    w.fill(3);
    const auto highlight = [&] { return w.list->palette().color(QPalette::Active, QPalette::Highlight); };
    const auto inactive = [&] { return w.list->palette().color(QPalette::Inactive, QPalette::Highlight); };
    w.list->setFocus();
    QTRY_VERIFY(w.list->hasFocus());
    selectRow(w.list, 1);
    QVERIFY(highlight() != QColor(Qt::white));
    QCOMPARE(inactive(), QColor(Qt::white));

    w.elsewhere->setFocus();
    QTRY_VERIFY(!w.list->hasFocus());
    QCOMPARE(highlight(), QColor(Qt::white));
    QCOMPARE(w.list->palette().color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::black));
    QCOMPARE(w.list->rows().selectedRow(), 1); // kept, only not drawn
}

void OrderListViewTest::urgencyColoursFollowTheFigure_data() {
    QTest::addColumn<QString>("dealTime");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("urgency");
    // The clock stands at 2024-05-20 12:00:00; the window is 15 days from the deal.
    QTest::newRow("past") << QStringLiteral("2024-05-04 12:00:00") << false << QStringLiteral("-1.0天")
                          << int(Urgency::past);
    QTest::newRow("0.4 days") << QStringLiteral("2024-05-05 21:36:00") << false << QStringLiteral("0.4天")
                              << int(Urgency::urgent);
    QTest::newRow("0.99 days") << QStringLiteral("2024-05-06 11:45:36") << false << QStringLiteral("1.0天")
                               << int(Urgency::urgent);
    QTest::newRow("1.0 day") << QStringLiteral("2024-05-06 12:00:00") << false << QStringLiteral("1.0天")
                             << int(Urgency::soon);
    QTest::newRow("2.99 days") << QStringLiteral("2024-05-08 11:45:36") << false << QStringLiteral("3.0天")
                               << int(Urgency::soon);
    QTest::newRow("3.0 days") << QStringLiteral("2024-05-08 12:00:00") << false << QStringLiteral("3.0天")
                              << int(Urgency::none);
    QTest::newRow("10 days") << QStringLiteral("2024-05-15 12:00:00") << false << QStringLiteral("10.0天")
                             << int(Urgency::none);
    QTest::newRow("deal time unread")
        << QString() << true << QStringLiteral("未取到") << int(Urgency::urgent);
}

void OrderListViewTest::urgencyColoursFollowTheFigure() {
    QFETCH(QString, dealTime);
    QFETCH(bool, unread);
    QFETCH(QString, shown);
    QFETCH(int, urgency);
    Window w;
    OrderRows& rows = w.list->rows();
    rows.insertOrder(0, "1001");
    rows.setCellText(0, dealTimeColumn, dealTime.toStdString());
    rows.setDealTimeUnread(0, unread);
    refreshDaysLeft(rows, makeDateTime(2024, 5, 20, 12, 0, 0));

    const QModelIndex cell = w.list->model()->index(0, daysLeftColumn);
    QCOMPARE(cell.data().toString(), shown); // the colour never replaces the text
    const QVariant mark = cell.data(urgencyRole);
    QCOMPARE(mark.isValid() ? mark.toInt() : int(Urgency::none), urgency);

    DelegateProbe probe;
    const std::array<std::pair<const char*, QPalette>, 2> palettes{
        {{"list", w.list->palette()}, {"dark", darkPalette()}}};
    for (const auto& [name, palette] : palettes) {
        for (const bool selected : {false, true}) {
            QStyleOptionViewItem option = cellOption(palette, selected);
            probe.initStyleOption(&option, cell);
            const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
            const QColor text = option.palette.color(QPalette::Active, textRole);
            const QColor under =
                palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
            const QByteArray where = QByteArray(name) + (selected ? " selected" : " plain");
            if (urgency == int(Urgency::none)) {
                QVERIFY2(text == palette.color(QPalette::Active, textRole), where.constData());
                continue;
            }
            QVERIFY2(looksLike(Urgency(urgency), text), (where + " " + text.name().toLatin1()).constData());
            QVERIFY2(contrastRatio(text, under) >= 4.5,
                     (where + " contrast " + QByteArray::number(contrastRatio(text, under))).constData());
        }
    }
}

void OrderListViewTest::urgentCellIsPaintedInItsColour() {
    Window w;
    OrderRows& rows = w.list->rows();
    rows.insertOrder(0, "1001");
    rows.setDaysLeft(0, "0.4天", 0.4);
    const QColor expected = urgencyColour(Urgency::urgent, w.list->palette().color(QPalette::Base));
    const QRect cell = w.list->visualRect(w.list->model()->index(0, daysLeftColumn));
    const QImage image = w.list->viewport()->grab(cell).toImage();
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) {
            const QColor c = image.pixelColor(x, y);
            found = std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
                        std::abs(c.blue() - expected.blue()) <
                    40;
        }
    QVERIFY2(found, expected.name().toLatin1().constData());
}

void OrderListViewTest::ctrlCCopiesTheSelectedRowsWithAHeader() {
    Window w;
    OrderRows& rows = w.list->rows();
    w.fill(5);
    for (int r = 0; r < 5; ++r) {
        rows.setCellText(r, buyerAccountColumn, "买家" + std::to_string(r));
        rows.setCellText(r, dealTimeColumn, "2024-05-1" + std::to_string(r) + " 08:00:00");
        rows.setCellText(r, daysLeftColumn, std::to_string(r) + ".5天");
    }
    rows.setCellText(1, buyerAccountColumn, "tab\there");
    rows.setCellText(3, daysLeftColumn, "");
    rows.setDealTimeUnread(3, true);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // Picked out of order, with Ctrl; the text keeps the list's order.
    w.list->setFocus();
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.rowPoint(4));
    ctrlClick(w.list, w.rowPoint(1));
    ctrlClick(w.list, w.rowPoint(3));
    QCOMPARE(w.list->selectedRowsInOrder(), (std::vector<int>{1, 3, 4}));
    QTest::keyClick(w.list, Qt::Key_C, Qt::ControlModifier);

    const QString expected = QStringLiteral("对方已评价订单编号\t买家帐号\t交易成功时间\t到期时间\n"
                                            "order1\ttab here\t2024-05-11 08:00:00\t1.5天\n"
                                            "order3\t买家3\t2024-05-13 08:00:00\t未取到\n"
                                            "order4\t买家4\t2024-05-14 08:00:00\t4.5天\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    // Nothing selected: the clipboard keeps what it had.
    w.list->clearSelection();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(w.list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void OrderListViewTest::keyboardMenuCopiesAndTheMouseGetsNoMenu() {
    Window w;
    w.fill(3);
    selectRow(w.list, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QStringList entries;
    QTimer::singleShot(0, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions())
            entries << action->text();
        menu->actions().first()->trigger();
        menu->close();
    });
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, w.rowPoint(2),
                            w.list->viewport()->mapToGlobal(w.rowPoint(2)));
    QApplication::sendEvent(w.list->viewport(), &byKey);
    QCOMPARE(entries, QStringList{QStringLiteral("复制选中的行")});
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("order2\t\t\t\n")));

    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, w.rowPoint(1),
                              w.list->viewport()->mapToGlobal(w.rowPoint(1)));
    QApplication::sendEvent(w.list->viewport(), &byMouse);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY(!byMouse.isAccepted());
}

void OrderListViewTest::doubleClickActsOnTheRowUnderThePointerAmongSeveral() {
    Window w;
    w.fill(8);
    int seen = -2;
    QObject::connect(w.list, &OrderListView::rowDoubleClicked, [&] { seen = w.list->rows().selectedRow(); });
    const auto ctrlDoubleClick = [&](QPoint at) {
        QTest::mousePress(w.list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    };

    // Rows 1, 2 and 5 selected; a Ctrl double-click on 2 first unselects it, and still rates 2.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.rowPoint(1));
    ctrlClick(w.list, w.rowPoint(2));
    ctrlClick(w.list, w.rowPoint(5));
    ctrlDoubleClick(w.rowPoint(2));
    QCOMPARE(seen, 2);

    // A Ctrl double-click on a row not yet selected adds it and rates it, not the top one.
    ctrlDoubleClick(w.rowPoint(6));
    QCOMPARE(seen, 6);

    // A Shift double-click below the anchor rates the row it hit.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.rowPoint(0));
    QTest::mousePress(w.list->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.rowPoint(4));
    QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.rowPoint(4));
    QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.rowPoint(4));
    QCOMPARE(w.list->selectedRowsInOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(seen, 4);

    // A plain double-click leaves only its row selected.
    doubleClick(w.list->viewport(), Qt::LeftButton, w.rowPoint(3));
    QCOMPARE(seen, 3);
    QCOMPARE(w.list->selectedRowsInOrder(), (std::vector<int>{3}));
}

QTEST_MAIN(OrderListViewTest)
#include "orderlistview_test.moc"
