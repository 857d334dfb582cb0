// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paints the days-left cell in a colour that tells how close the rating window is to closing,
// worked out against the background the cell is drawn on, so it stays readable on light and dark
// palettes and on the selection highlight.
#include "orders/daysleft.h"

#include <QColor>
#include <QStyledItemDelegate>

namespace quelbrin {

// The model role carrying a cell's Urgency as an int; no value means the cell keeps the text colour.
inline constexpr int urgencyRole = Qt::UserRole + 1;

// The colour for urgency on background: grey, red or amber, darkened or lightened until it stands
// out from the background by a contrast ratio of at least 4.5 where the background allows it.
// Urgency::none gives an invalid colour.
QColor urgencyColour(Urgency urgency, const QColor& background);
// The contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

class UrgencyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace quelbrin
