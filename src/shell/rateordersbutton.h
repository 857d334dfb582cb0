// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The button that rates the selected orders in one go. It can be pressed when the flow allows it
// (an identity is there, no run is going) and rows of either list are selected; while a batch runs
// it reads 停止 and stops it. The lists' keyboard menu offers the same command.
#include <QPushButton>
#include <initializer_list>
#include <vector>

class QAction;

namespace quelbrin {

class OrderListView;

class RateOrdersButton : public QPushButton {
    Q_OBJECT
public:
    explicit RateOrdersButton(QWidget* parent = nullptr);

    void setAllowed(bool allowed);
    void setRunning(bool running);
    bool running() const { return running_; }
    // Follows the selection of these lists and puts the command into their keyboard menus.
    void serveLists(std::initializer_list<OrderListView*> lists);
    QAction& menuAction() const { return *action_; }

Q_SIGNALS:
    // A batch began (true) or is over (false).
    void runningChanged(bool running);

private:
    void refresh();

    bool allowed_ = false;
    bool running_ = false;
    std::vector<OrderListView*> lists_;
    QAction* action_;
};

} // namespace quelbrin
