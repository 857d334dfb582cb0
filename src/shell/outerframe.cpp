// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/outerframe.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace quelbrin {

OuterFrame::OuterFrame(QWidget* window, QSize outerSize)
    : QObject(window), window_(window), outer_(outerSize) {
    window_->setFixedSize(outer_);
    if (QScreen* screen = window_->screen()) {
        const QRect area = screen->availableGeometry();
        window_->move(area.center() - QPoint(outer_.width() / 2, outer_.height() / 2));
    }
    window_->installEventFilter(this);
}

bool OuterFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        fit();
    return false;
}

void OuterFrame::fit() {
    const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
    const QSize client = outer_ - frame;
    if (client.isValid() && client != window_->size())
        window_->setFixedSize(client);
}

void applyFixedFrameFlags(QWidget* window) {
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

} // namespace quelbrin
