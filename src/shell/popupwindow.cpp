// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/popupwindow.h"

#include "browser/browser.h"
#include "shell/outerframe.h"

#include <QShortcut>

namespace quelbrin {

PopupWindow::PopupWindow(QWebEngineProfile* profile) : QWidget(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    applyFixedFrameFlags(this);
    setWindowTitle(QString());
    frame_ = new OuterFrame(this, outerSize);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    browser_ = new Browser(profile, this);
    browser_->setGeometry(QRect(QPoint(0, 0), outerSize));
    browser_->setFocusPolicy(Qt::StrongFocus);
}

PopupWindow::~PopupWindow() = default;

void PopupWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (created_)
        return;
    created_ = true;
    browser_->setFocus();
    Q_EMIT created();
}

} // namespace quelbrin
