// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/qteventpump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace quelbrin {

void QtEventPump::processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::delayProcessingEvents(int milliseconds) {
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace quelbrin
