// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowplace.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <QWidget>

namespace quelbrin {

namespace {

const QString positionKey = QStringLiteral("window/position");
constexpr int minColumnWidth = 8;
constexpr int maxColumnWidth = 2000;
// So much of the window, its top edge included, must be on one screen to be put back there.
constexpr int minVisibleWidth = 200;
constexpr int minVisibleHeight = 100;

QString columnsKey(int list) {
    return QStringLiteral("window/columns%1").arg(list);
}

bool shownByAScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect visible = area.intersected(frame);
        if (visible.width() >= std::min(minVisibleWidth, frame.width()) &&
            visible.height() >= std::min(minVisibleHeight, frame.height()) &&
            area.contains(frame.topLeft() + QPoint(visible.width() / 2, 0)))
            return true;
    }
    return false;
}

} // namespace

void saveWindowPlace(QSettings& settings, const QWidget& window, const QList<const QTreeView*>& lists) {
    settings.setValue(positionKey, window.pos());
    for (int i = 0; i < lists.size(); ++i) {
        QList<QVariant> widths;
        for (int c = 0; c < lists[i]->header()->count(); ++c)
            widths.append(lists[i]->columnWidth(c));
        settings.setValue(columnsKey(i), widths);
    }
}

void restoreWindowPlace(const QSettings& settings, QWidget& window, const QList<QTreeView*>& lists) {
    const QVariant position = settings.value(positionKey);
    if (position.canConvert<QPoint>()) {
        const QPoint at = position.toPoint();
        const QSize frame = window.frameGeometry().size().expandedTo(window.size());
        if (shownByAScreen(QRect(at, frame)))
            window.move(at);
    }
    for (int i = 0; i < lists.size(); ++i) {
        const QList<QVariant> widths = settings.value(columnsKey(i)).toList();
        if (widths.size() != lists[i]->header()->count())
            continue;
        for (int c = 0; c < widths.size(); ++c) {
            bool ok = false;
            const int width = widths[c].toInt(&ok);
            if (ok && width >= minColumnWidth && width <= maxColumnWidth)
                lists[i]->setColumnWidth(c, width);
        }
    }
}

} // namespace quelbrin
