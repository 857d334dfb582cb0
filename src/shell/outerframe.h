// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Top-level windows of a fixed outer size (frame included), centred on their screen. The frame's
// size is known only once the window manager has framed the window, so the client size follows it.
#include <QObject>
#include <QSize>

class QWidget;

namespace quelbrin {

class OuterFrame : public QObject {
    Q_OBJECT
public:
    // Fixes window's outer size, centres it and keeps both as the frame becomes known.
    OuterFrame(QWidget* window, QSize outerSize);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QWidget* window_;
    QSize outer_;
};

// Title bar with system menu, minimise and close, no maximise; not resizable.
void applyFixedFrameFlags(QWidget* window);

} // namespace quelbrin
