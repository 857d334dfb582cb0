#include "orders/orderlistview.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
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

} // namespace

class OrderListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnsAndSettings();
    void rowOperationsKeepTheViewInStep();
    void selectionFollowsItsRowThroughSortInsertAndDelete();
    void rightPressIsReportedBeforeTheListReacts();
    void doubleClickReportsTheRowItSelected();
    void doubleClickOnEmptyPartClearsTheSelection();
    void headerClicksAreReportedWithTheirColumn();
    void selectionIsDrawnOnlyWhileFocused();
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

QTEST_MAIN(OrderListViewTest)
#include "orderlistview_test.moc"
