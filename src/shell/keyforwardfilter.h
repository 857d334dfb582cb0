// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Offers every event of the application to the main browser's accelerator entry before its
// dispatch, then lets it go on unchanged.
#include <QObject>
#include <QPointer>

namespace quelbrin {

class Browser;

class KeyForwardFilter : public QObject {
    Q_OBJECT
public:
    // activeObject: the slot naming the browser to offer events to; read at every event, so
    // filling or emptying the slot later takes effect at once.
    explicit KeyForwardFilter(const QPointer<Browser>& activeObject, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QPointer<Browser>& activeObject_;
};

} // namespace quelbrin
