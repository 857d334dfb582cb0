// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain rectangle shape (black line, white fill) that other controls sit on.
#include <QWidget>

namespace quelbrin {

class ShapeBox : public QWidget {
    Q_OBJECT
public:
    explicit ShapeBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelbrin
