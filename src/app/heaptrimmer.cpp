// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/heaptrimmer.h"

#include <QAbstractItemModel>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelbrin {

HeapTrimmer::HeapTrimmer(int quietMs, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(quietMs);
    connect(&timer_, &QTimer::timeout, this, &HeapTrimmer::trim);
}

void HeapTrimmer::setUpAllocator() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void HeapTrimmer::nudge() {
    timer_.start();
}

void HeapTrimmer::watch(const QAbstractItemModel* model) {
    connect(model, &QAbstractItemModel::rowsInserted, this, &HeapTrimmer::nudge);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &HeapTrimmer::nudge);
    connect(model, &QAbstractItemModel::dataChanged, this, &HeapTrimmer::nudge);
    connect(model, &QAbstractItemModel::modelReset, this, &HeapTrimmer::nudge);
    connect(model, &QAbstractItemModel::layoutChanged, this, &HeapTrimmer::nudge);
}

void HeapTrimmer::trim() {
#if defined(__GLIBC__)
    // Every arena, and the free pages inside them as well as at their tops.
    malloc_trim(0);
#endif
    ++trims_;
}

} // namespace quelbrin
