// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer that is only ever told its period: the same period leaves it alone, another positive
// one restarts it (first tick one full period later), 0 or less stops it.
#include <QObject>
#include <QTimer>

namespace quelbrin {

class PeriodTimer : public QObject {
    Q_OBJECT
public:
    explicit PeriodTimer(QObject* parent = nullptr);

    void setPeriod(int milliseconds);
    int period() const { return period_; }
    // Milliseconds to the next tick; -1 when stopped.
    int remainingTime() const { return timer_.remainingTime(); }

Q_SIGNALS:
    void tick();

private:
    QTimer timer_;
    int period_ = 0;
};

} // namespace quelbrin
