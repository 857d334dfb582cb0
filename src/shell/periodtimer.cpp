// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/periodtimer.h"

#include <algorithm>

namespace quelbrin {

PeriodTimer::PeriodTimer(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PeriodTimer::tick);
}

void PeriodTimer::setPeriod(int milliseconds) {
    milliseconds = std::max(milliseconds, 0);
    if (milliseconds == period_)
        return;
    period_ = milliseconds;
    timer_.stop();
    if (period_ > 0)
        timer_.start(period_);
}

} // namespace quelbrin
