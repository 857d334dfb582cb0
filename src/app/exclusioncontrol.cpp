// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exclusioncontrol.h"

#include "flow/orderkeeper.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QItemSelectionModel>

namespace quelbrin {

ExclusionControl::ExclusionControl(MainWindow& window, OrderKeeper& keeper)
    : QObject(&window), keeper_(keeper) {
    for (OrderListView* list : {&window.bothUnratedList(), &window.buyerRatedList()}) {
        auto* exclude = new QAction(QStringLiteral("不自动评价"), list);
        auto* include = new QAction(QStringLiteral("恢复自动评价"), list);
        exclude->setToolTip(QStringLiteral("临期自动好评不评价选中的订单，由您自己评价"));
        include->setToolTip(QStringLiteral("选中的订单重新交给临期自动好评"));
        connect(exclude, &QAction::triggered, this, [this, list] { setSelectedExcluded(*list, true); });
        connect(include, &QAction::triggered, this, [this, list] { setSelectedExcluded(*list, false); });
        list->addMenuAction(exclude);
        list->addMenuAction(include);
        const auto refreshList = [this, list, exclude, include] { refresh(*list, *exclude, *include); };
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, refreshList);
        connect(list->model(), &QAbstractItemModel::dataChanged, this, refreshList);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, refreshList);
        refreshList();
    }
}

void ExclusionControl::setSelectedExcluded(OrderListView& list, bool excluded) {
    std::vector<std::string> orders;
    for (const int row : list.selectedRowsInOrder())
        if (list.rows().guardExcluded(row) != excluded)
            orders.push_back(list.rows().cellText(row, orderNumberColumn));
    if (!orders.empty())
        keeper_.setExcluded(orders, excluded);
}

void ExclusionControl::refresh(OrderListView& list, QAction& exclude, QAction& include) {
    bool anyExcluded = false;
    bool anyIncluded = false;
    for (const int row : list.selectedRowsInOrder())
        (list.rows().guardExcluded(row) ? anyExcluded : anyIncluded) = true;
    exclude.setEnabled(anyIncluded);
    include.setEnabled(anyExcluded);
}

} // namespace quelbrin
