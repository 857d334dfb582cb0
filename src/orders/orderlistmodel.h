// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of one order list as a Qt table model. Every row operation goes through here so that
// the views over it stay in step; the selection is the view's and is asked for through a callback.
#include "orders/orderrows.h"
#include "orders/ordertable.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <functional>

namespace quelbrin {

class OrderListModel : public QAbstractTableModel, public OrderRows {
    Q_OBJECT
public:
    explicit OrderListModel(const std::array<const char*, orderColumnCount>& titles,
                            QObject* parent = nullptr);

    // Qt model side.
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Row operations.
    int rowCount() const override;
    std::string cellText(int row, int column) const override;
    void setCellText(int row, int column, const std::string& text) override;
    int findOrder(std::string_view orderNumber) const override;
    int insertOrder(int position, const std::string& orderNumber) override;
    void deleteRow(int row) override;
    int selectedRow() const override;
    void setDealTimeUnread(int row, bool unread) override;
    bool dealTimeUnread(int row) const override;
    void setRatingSkipped(int row, bool skipped) override;
    bool ratingSkipped(int row) const override;
    void setRatingUnconfirmed(int row, bool unconfirmed) override;
    bool ratingUnconfirmed(int row) const override;
    void setGuardExcluded(int row, bool excluded) override;
    bool guardExcluded(int row) const override;
    void setDaysLeft(int row, const std::string& text, std::optional<double> days) override;
    std::optional<double> daysLeft(int row) const override;
    void setRowValue(int row, std::int32_t value) override;
    void sortRows(const std::function<int(std::int32_t, std::int32_t)>& compare) override;
    void reorderRows(const std::vector<int>& order) override;

    void setSelectionSource(std::function<int()> source) { selectionSource_ = std::move(source); }
    const OrderRowTable& table() const { return table_; }
    // The column titles as UTF-8, for text copied out of the list.
    std::array<std::string, orderColumnCount> titles() const;

private:
    bool hasRow(int row) const { return row >= 0 && row < table_.rowCount(); }
    QVariant urgencyOfCell(int row) const;

    OrderRowTable table_;
    std::array<QString, orderColumnCount> titles_;
    std::function<int()> selectionSource_;
};

} // namespace quelbrin
