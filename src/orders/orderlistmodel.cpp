// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/orderlistmodel.h"

#include "orders/daysleft.h"
#include "orders/rowtext.h"
#include "orders/urgencydelegate.h"
#include <QApplication>
#include <QStyle>
#include <QTextDocument>
#include <vector>

namespace quelbrin {

OrderListModel::OrderListModel(const std::array<const char*, orderColumnCount>& titles, QObject* parent)
    : QAbstractTableModel(parent) {
    for (int c = 0; c < orderColumnCount; ++c)
        titles_[c] = QString::fromUtf8(titles[c]);
}

int OrderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int OrderListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : orderColumnCount;
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !hasRow(index.row()))
        return {};
    // The fixed column widths cut long order numbers and deal times; the tip shows them whole.
    // An unconfirmed rating is the stronger mark: the order is never submitted again until settled.
    const bool unconfirmed = table_.ratingUnconfirmed(index.row());
    const bool numberCell = index.column() == orderNumberColumn;
    const bool skippedMark = numberCell && !unconfirmed && table_.ratingSkipped(index.row());
    const auto tip = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    if (role == Qt::DecorationRole && numberCell && unconfirmed)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    if (role == Qt::ToolTipRole && numberCell && unconfirmed)
        return tip(ratingUnconfirmedTip);
    if (role == Qt::DecorationRole && skippedMark)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (role == Qt::ToolTipRole && skippedMark)
        return tip(ratingSkippedTip);
    // The guard's mark sits with the days left, which it goes by, clear of the number cell's marks.
    const bool excluded = table_.guardExcluded(index.row());
    if (role == Qt::DecorationRole && index.column() == daysLeftColumn && excluded)
        return QApplication::style()->standardIcon(QStyle::SP_BrowserStop);
    if (role == Qt::ToolTipRole && index.column() == daysLeftColumn && (unconfirmed || excluded)) {
        QString text = QString::fromUtf8(shownCellText(table_, index.row(), index.column()));
        for (const auto& [marked, words] :
             {std::pair{unconfirmed, ratingUnconfirmedTip}, std::pair{excluded, guardExcludedTip}})
            if (marked)
                text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + tip(words);
        return text;
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = QString::fromUtf8(shownCellText(table_, index.row(), index.column()));
        // Cells come from pages. Cells are drawn as plain text, but a tip that looks like markup is
        // rendered, so such a tip goes as escaped markup that shows the text literally.
        if (role == Qt::ToolTipRole && Qt::mightBeRichText(text))
            return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
        return text;
    }
    if (role == urgencyRole && index.column() == daysLeftColumn)
        return urgencyOfCell(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() == daysLeftColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant OrderListModel::urgencyOfCell(int row) const {
    // A deal time that could not be read may be about to run out: it is marked as the most urgent.
    if (table_.dealTimeUnread(row) && table_.cellText(row, daysLeftColumn).empty())
        return int(Urgency::urgent);
    const std::optional<double> days = table_.daysLeft(row);
    return days ? QVariant(int(urgencyOf(*days))) : QVariant();
}

std::array<std::string, orderColumnCount> OrderListModel::titles() const {
    std::array<std::string, orderColumnCount> out;
    for (int c = 0; c < orderColumnCount; ++c)
        out[c] = titles_[c].toStdString();
    return out;
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= orderColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return titles_[section];
    if (role == Qt::TextAlignmentRole)
        return section == daysLeftColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                         : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags OrderListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int OrderListModel::rowCount() const {
    return table_.rowCount();
}

std::string OrderListModel::cellText(int row, int column) const {
    return table_.cellText(row, column);
}

void OrderListModel::setCellText(int row, int column, const std::string& text) {
    if (!hasRow(row) || column < 0 || column >= orderColumnCount)
        return;
    table_.setCellText(row, column, text);
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole, urgencyRole});
}

void OrderListModel::setDaysLeft(int row, const std::string& text, std::optional<double> days) {
    if (!hasRow(row))
        return;
    table_.setDaysLeft(row, text, days);
    const QModelIndex cell = index(row, daysLeftColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole, urgencyRole});
}

std::optional<double> OrderListModel::daysLeft(int row) const {
    return table_.daysLeft(row);
}

int OrderListModel::findOrder(std::string_view orderNumber) const {
    return table_.findOrder(orderNumber);
}

int OrderListModel::insertOrder(int position, const std::string& orderNumber) {
    const int count = table_.rowCount();
    const int at = position < 0 || position > count ? count : position;
    beginInsertRows(QModelIndex(), at, at);
    const int row = table_.insertOrder(at, orderNumber);
    endInsertRows();
    return row;
}

void OrderListModel::deleteRow(int row) {
    if (!hasRow(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    table_.deleteRow(row);
    endRemoveRows();
}

void OrderListModel::setDealTimeUnread(int row, bool unread) {
    if (!hasRow(row) || table_.dealTimeUnread(row) == unread)
        return;
    table_.setDealTimeUnread(row, unread);
    const QModelIndex cell = index(row, daysLeftColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole, urgencyRole});
}

bool OrderListModel::dealTimeUnread(int row) const {
    return table_.dealTimeUnread(row);
}

void OrderListModel::setRatingSkipped(int row, bool skipped) {
    if (!hasRow(row) || table_.ratingSkipped(row) == skipped)
        return;
    table_.setRatingSkipped(row, skipped);
    const QModelIndex cell = index(row, orderNumberColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole, Qt::ToolTipRole});
}

bool OrderListModel::ratingSkipped(int row) const {
    return table_.ratingSkipped(row);
}

void OrderListModel::setRatingUnconfirmed(int row, bool unconfirmed) {
    if (!hasRow(row) || table_.ratingUnconfirmed(row) == unconfirmed)
        return;
    table_.setRatingUnconfirmed(row, unconfirmed);
    Q_EMIT dataChanged(index(row, 0), index(row, orderColumnCount - 1),
                       {Qt::DecorationRole, Qt::ToolTipRole});
}

bool OrderListModel::ratingUnconfirmed(int row) const {
    return table_.ratingUnconfirmed(row);
}

void OrderListModel::setGuardExcluded(int row, bool excluded) {
    if (!hasRow(row) || table_.guardExcluded(row) == excluded)
        return;
    table_.setGuardExcluded(row, excluded);
    const QModelIndex cell = index(row, daysLeftColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole, Qt::ToolTipRole});
}

bool OrderListModel::guardExcluded(int row) const {
    return table_.guardExcluded(row);
}

int OrderListModel::selectedRow() const {
    return selectionSource_ ? selectionSource_() : -1;
}

void OrderListModel::setRowValue(int row, std::int32_t value) {
    table_.setRowValue(row, value);
}

void OrderListModel::sortRows(const std::function<int(std::int32_t, std::int32_t)>& compare) {
    // The table works out the order once; the view's remembered rows follow that same order.
    reorderRows(table_.sortedOrder(compare));
}

void OrderListModel::reorderRows(const std::vector<int>& order) {
    if (!table_.isOrderOfRows(order))
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    table_.reorderRows(order);
    // The remembered rows (the selection, the current row) move with their rows.
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        std::vector<int> newRowOf(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            newRowOf[static_cast<std::size_t>(order[i])] = int(i);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& old : persistent)
            moved.append(hasRow(old.row())
                             ? index(newRowOf[static_cast<std::size_t>(old.row())], old.column())
                             : QModelIndex());
        changePersistentIndexList(persistent, moved);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace quelbrin
