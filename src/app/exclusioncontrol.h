// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 不自动评价 and its undo, 恢复自动评价, in each list's keyboard menu: the selected orders of that
// list are kept from the last-day guard, or given back to it. The keeper keeps the choice.
#include <QObject>

class QAction;

namespace quelbrin {

class MainWindow;
class OrderKeeper;
class OrderListView;

class ExclusionControl : public QObject {
    Q_OBJECT
public:
    // Lives as long as the window, as its child.
    ExclusionControl(MainWindow& window, OrderKeeper& keeper);

    // What the menu entries do to list's selected rows.
    void setSelectedExcluded(OrderListView& list, bool excluded);

private:
    // Each entry is offered only where it would change a selected row.
    void refresh(OrderListView& list, QAction& exclude, QAction& include);

    OrderKeeper& keeper_;
};

} // namespace quelbrin
