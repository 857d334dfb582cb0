#pragma once
// An order list as the seller sees it: four columns over an OrderRowTable, full-row single
// selection, header clicks reported, the right-button press reported before the view reacts.
#include "orders/orderrows.h"

#include <QTreeView>
#include <array>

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

Q_SIGNALS:
    void rowDoubleClicked();
    void rightButtonPressed();
    void headerClicked(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The selection is drawn only while the list has the keyboard focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    OrderListModel* model_;
};

} // namespace quelbrin
