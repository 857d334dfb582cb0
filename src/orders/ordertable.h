// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of one order list, in memory. The list widget's model keeps its rows here.
#include "orders/orderrows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

struct OrderRow {
    std::string orderNumber;
    std::string buyerAccount;
    std::string dealTimeText;
    std::string daysLeftText;
    bool dealTimeUnread = false;
    bool ratingSkipped = false;
    bool ratingUnconfirmed = false;
    bool guardExcluded = false;
    std::optional<double> daysLeft; // the figure daysLeftText was formatted from
    std::int32_t rowValue = 0;      // scratch space of the deal-time sort
};

class OrderRowTable : public OrderRows {
public:
    int rowCount() const override;
    std::string cellText(int row, int column) const override;
    void setCellText(int row, int column, const std::string& text) override;
    int findOrder(std::string_view orderNumber) const override;
    int insertOrder(int position, const std::string& orderNumber) override;
    void deleteRow(int row) override;
    // A table has no selection: the list widget keeps it.
    int selectedRow() const override { return -1; }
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

    // The order sortRows would put the rows in, in the form reorderRows takes.
    std::vector<int> sortedOrder(const std::function<int(std::int32_t, std::int32_t)>& compare) const;
    // Whether order names every row exactly once.
    bool isOrderOfRows(const std::vector<int>& order) const;

    const std::vector<OrderRow>& rows() const { return rows_; }

private:
    std::vector<OrderRow> rows_;
};

} // namespace quelbrin
