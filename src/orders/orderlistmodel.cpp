#include "orders/orderlistmodel.h"

#include <QColor>
#include <QTextDocument>
#include <algorithm>
#include <numeric>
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
    const bool unread = index.column() == daysLeftColumn && table_.dealTimeUnread(index.row());
    // The fixed column widths cut long order numbers and deal times; the tip shows them whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (unread && table_.cellText(index.row(), daysLeftColumn).empty())
            return QString::fromUtf8(dealTimeUnreadText.data(), qsizetype(dealTimeUnreadText.size()));
        const QString text = QString::fromUtf8(table_.cellText(index.row(), index.column()));
        // Cells come from pages. Cells are drawn as plain text, but a tip that looks like markup is
        // rendered, so such a tip goes as escaped markup that shows the text literally.
        if (role == Qt::ToolTipRole && Qt::mightBeRichText(text))
            return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
        return text;
    }
    if (role == Qt::ForegroundRole && unread)
        return QColor(0xc0, 0x39, 0x2b);
    if (role == Qt::TextAlignmentRole)
        return index.column() == daysLeftColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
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
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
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
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole});
}

bool OrderListModel::dealTimeUnread(int row) const {
    return table_.dealTimeUnread(row);
}

int OrderListModel::selectedRow() const {
    return selectionSource_ ? selectionSource_() : -1;
}

void OrderListModel::setRowValue(int row, std::int32_t value) {
    table_.setRowValue(row, value);
}

void OrderListModel::sortRows(const std::function<int(std::int32_t, std::int32_t)>& compare) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    // The table reorders itself; the same stable order over the row values tells where each
    // remembered row (the selection, the current row) went.
    std::vector<int> newRowOf;
    if (!persistent.isEmpty()) {
        const auto& rows = table_.rows();
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return compare(rows[a].rowValue, rows[b].rowValue) < 0; });
        newRowOf.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            newRowOf[order[i]] = int(i);
    }
    table_.sortRows(compare);
    if (!persistent.isEmpty()) {
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& old : persistent)
            moved.append(hasRow(old.row()) ? index(newRowOf[old.row()], old.column()) : QModelIndex());
        changePersistentIndexList(persistent, moved);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace quelbrin
