// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/orderlistview.h"

#include "orders/orderlistmodel.h"
#include "orders/rowtext.h"
#include "orders/urgencydelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

namespace quelbrin {

namespace {

constexpr std::array<int, orderColumnCount> columnWidths{120, 210, 130, 70};

// Black on white; the selection shows only while the list has the keyboard focus, so without it
// the highlight is painted in the colours of an unselected row.
QPalette listPalette(const QPalette& base, bool focused) {
    QPalette p = base;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::WindowText, Qt::black);
    }
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Active, QPalette::Highlight,
               focused ? base.color(QPalette::Active, QPalette::Highlight) : QColor(Qt::white));
    p.setColor(QPalette::Active, QPalette::HighlightedText,
               focused ? base.color(QPalette::Active, QPalette::HighlightedText) : QColor(Qt::black));
    return p;
}

} // namespace

OrderListView::OrderListView(const std::array<const char*, orderColumnCount>& titles, QWidget* parent)
    : QTreeView(parent), model_(new OrderListModel(titles, this)) {
    setModel(model_);
    setItemDelegate(new UrgencyDelegate(this));
    model_->setSelectionSource([this] {
        // The row last clicked wins over the others, so a double-click acts on the row it hit.
        const QModelIndex current = selectionModel()->currentIndex();
        if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
            return current.row();
        const std::vector<int> selected = selectedRowsInOrder();
        return selected.empty() ? -1 : selected.front();
    });

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setDragEnabled(false);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);

    QHeaderView* head = header();
    head->setHidden(false);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    head->setHighlightSections(false);
    head->setSortIndicatorShown(false);
    head->setStretchLastSection(false);
    head->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < orderColumnCount; ++c)
        setColumnWidth(c, columnWidths[c]);
    connect(head, &QHeaderView::sectionClicked, this, &OrderListView::headerClicked);

    setAutoFillBackground(true);
    setPalette(listPalette(QApplication::palette(this), false));
}

OrderListView::~OrderListView() = default;

OrderRows& OrderListView::rows() {
    return *model_;
}

const OrderRows& OrderListView::rows() const {
    return *model_;
}

std::vector<int> OrderListView::selectedRowsInOrder() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool OrderListView::copySelectedRows() {
    const std::vector<int> selected = selectedRowsInOrder();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (selected.empty() || clipboard == nullptr)
        return false;
    clipboard->setText(QString::fromStdString(rowsAsTabSeparatedText(*model_, selected, model_->titles())));
    return true;
}

void OrderListView::addMenuAction(QAction* action) {
    menuActions_.push_back(action);
}

void OrderListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelectedRows();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void OrderListView::contextMenuEvent(QContextMenuEvent* event) {
    // The right button already copies one order number; the menu is the keyboard's (Menu key, Shift+F10).
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("复制选中的行"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedRowsInOrder().empty());
    connect(copy, &QAction::triggered, this, &OrderListView::copySelectedRows);
    for (QAction* action : menuActions_)
        menu.addAction(action);
    menu.exec(event->globalPos());
}

void OrderListView::mousePressEvent(QMouseEvent* event) {
    // The handler acts on the selection as it stood before this press.
    if (event->button() == Qt::RightButton)
        Q_EMIT rightButtonPressed();
    // A press on the empty part of the list drops the selection, as a report list does.
    if (!indexAt(event->position().toPoint()).isValid())
        clearSelection();
    QTreeView::mousePressEvent(event);
}

void OrderListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a right double-click is a right press like any other.
    if (event->button() == Qt::RightButton) {
        mousePressEvent(event);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // With Ctrl or Shift held the first click may have left the row under the pointer unselected
    // or among others; the row double-clicked is the one to act on.
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid())
        selectionModel()->setCurrentIndex(hit, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Q_EMIT rowDoubleClicked();
}

void OrderListView::focusInEvent(QFocusEvent* event) {
    setPalette(listPalette(QApplication::palette(this), true));
    QTreeView::focusInEvent(event);
}

void OrderListView::focusOutEvent(QFocusEvent* event) {
    setPalette(listPalette(QApplication::palette(this), false));
    QTreeView::focusOutEvent(event);
}

} // namespace quelbrin
