// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/shapebox.h"

#include <QPainter>

namespace quelbrin {

// Paints a white rectangle with a black border; shrinking it by one pixel keeps the right and
// bottom lines inside the widget.
ShapeBox::ShapeBox(QWidget* parent) : QWidget(parent) {}

void ShapeBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace quelbrin
