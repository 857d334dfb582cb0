// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An order list as the seller sees it: four columns over an OrderRowTable, full-row extended
// selection, header clicks reported, the right-button press reported before the view reacts, and
// the selected rows copied out as tab-separated text with Ctrl+C or the keyboard's context menu.
#include "orders/orderrows.h"

#include <QTreeView>
#include <array>
#include <vector>

class QAction;

namespace quelbrin {

class OrderListModel;

class OrderListView : public QTreeView {
    Q_OBJECT
public:
    // titles: the four column titles (UTF-8).
    OrderListView(const std::array<const char*, orderColumnCount>& titles, QWidget* parent = nullptr);
    ~OrderListView() override;

    // The row operations; every one goes through the model so the view stays in step.
    OrderRows& rows();
    const OrderRows& rows() const;

    // The selected rows from the top.
    std::vector<int> selectedRowsInOrder() const;
    // Puts the selected rows on the clipboard with a header line; false when none is selected.
    bool copySelectedRows();
    // A command of the window's own, offered in the keyboard's context menu after the copy.
    void addMenuAction(QAction* action);

Q_SIGNALS:
    void rowDoubleClicked();
    void rightButtonPressed();
    void headerClicked(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The selection is drawn only while the list has the keyboard focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    OrderListModel* model_;
    std::vector<QAction*> menuActions_;
};

} // namespace quelbrin
