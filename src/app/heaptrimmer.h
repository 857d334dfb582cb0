// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the heap of the program's own process close to what it uses (glibc only; elsewhere these
// do nothing). Measured with bench/memory.sh; the figures are in the README's performance section.
//
// glibc keeps what is freed for reuse: the pages inside its arenas stay with the process until
// malloc_trim, and a thread's arena is never shrunk once its trim threshold has risen, which it
// does by itself as the engine frees large blocks. After signing in and after a run the program
// held 15 to 20 MiB that nothing would take again before the next run, much of it in the arenas of
// the threads that read the detail pages.
#include <QObject>
#include <QTimer>

class QAbstractItemModel;

namespace quelbrin {

class HeapTrimmer : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultQuietMs = 3000;

    explicit HeapTrimmer(int quietMs = defaultQuietMs, QObject* parent = nullptr);

    // Once, before the first thread starts: two arenas at most, and the trim and mmap thresholds
    // held at glibc's defaults (128 KiB), so a freed top is given back and a large block is
    // mapped apart, whatever the engine allocates.
    static void setUpAllocator();

    // Something happened: the trim waits until the program has been quiet for quietMs after it.
    void nudge();
    // Every change of the model's rows counts as something happening.
    void watch(const QAbstractItemModel* model);
    int trims() const { return trims_; }

private:
    void trim();

    QTimer timer_;
    int trims_ = 0;
};

} // namespace quelbrin
