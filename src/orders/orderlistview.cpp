#include "orders/orderlistview.h"

#include "orders/orderlistmodel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>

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
    model_->setSelectionSource([this] {
        const QModelIndexList selected = selectionModel()->selectedRows();
        return selected.isEmpty() ? -1 : selected.first().row();
    });

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    if (event->button() == Qt::LeftButton)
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
