// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/rateordersbutton.h"

#include "orders/orderlistview.h"

#include <QAction>
#include <QItemSelectionModel>
#include <algorithm>

namespace quelbrin {

namespace {

const char* const caption = "批量评价";
const char* const stopCaption = "停止";

} // namespace

RateOrdersButton::RateOrdersButton(QWidget* parent)
    : QPushButton(QString::fromUtf8(caption), parent),
      action_(new QAction(QString::fromUtf8(caption), this)) {
    setAutoDefault(false);
    connect(action_, &QAction::triggered, this, [this] { click(); });
    refresh();
}

void RateOrdersButton::setAllowed(bool allowed) {
    allowed_ = allowed;
    refresh();
}

void RateOrdersButton::setRunning(bool running) {
    const bool changed = running != running_;
    running_ = running;
    refresh();
    if (changed)
        Q_EMIT runningChanged(running);
}

void RateOrdersButton::serveLists(std::initializer_list<OrderListView*> lists) {
    for (OrderListView* list : lists) {
        lists_.push_back(list);
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &RateOrdersButton::refresh);
        // Removed rows leave the selection without always saying so.
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &RateOrdersButton::refresh);
        connect(list->model(), &QAbstractItemModel::modelReset, this, &RateOrdersButton::refresh);
        list->addMenuAction(action_);
    }
    refresh();
}

void RateOrdersButton::refresh() {
    const bool selected = std::any_of(lists_.begin(), lists_.end(), [](const OrderListView* list) {
        return !list->selectedRowsInOrder().empty();
    });
    const bool enabled = running_ || (allowed_ && selected);
    const QString text = QString::fromUtf8(running_ ? stopCaption : caption);
    setEnabled(enabled);
    setText(text);
    action_->setEnabled(enabled);
    action_->setText(text);
}

} // namespace quelbrin
