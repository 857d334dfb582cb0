// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the seller left the window and how wide the list columns were, kept in the settings and
// put back at the next start wherever a screen still shows it. The window's size is fixed.
#include <QList>

class QSettings;
class QTreeView;
class QWidget;

namespace quelbrin {

void saveWindowPlace(QSettings& settings, const QWidget& window, const QList<const QTreeView*>& lists);
// Nothing moves where the saved place is off every screen now, and no column takes a width that
// could not be used.
void restoreWindowPlace(const QSettings& settings, QWidget& window, const QList<QTreeView*>& lists);

} // namespace quelbrin
