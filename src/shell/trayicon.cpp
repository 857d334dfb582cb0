// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/trayicon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quelbrin {
namespace {

// Puts a tray icon and a fixed context menu whose actions re-emit as this object's signals. The
// QSystemTrayIcon is made only in the first show() on a desktop that has a tray; before that,
// setStatus only stores the tooltip and the mark, and show() applies them when it creates the
// icon. An urgent status repaints the bundled picture with a red dot. The two checkable actions
// are set from outside with their signals blocked, so the program's own updates never come back as
// toggles.
QIcon trayIcon(bool marked) {
    QPixmap picture(QStringLiteral(":/quelbrin/tray-icon.png"));
    if (marked) {
        // A red dot in the corner, as a badge: seen at tray size without reading the tooltip.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // For a 32-pixel picture: a 14-pixel dot with a 2-pixel white ring, at x 17 and y 1.
        const int side = picture.width() * 7 / 16;
        painter.setPen(QPen(Qt::white, picture.width() / 16.0));
        painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
        painter.drawEllipse(picture.width() - side - 1, 1, side, side);
    }
    return QIcon(picture);
}

} // namespace

// The menu has no Qt parent, so menu_ owns it.
TrayIcon::TrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    connect(menu_->addAction(QStringLiteral("显示窗口")), &QAction::triggered, this,
            &TrayIcon::showWindowRequested);
    connect(menu_->addAction(QStringLiteral("立即获取")), &QAction::triggered, this,
            &TrayIcon::collectNowRequested);
    connect(menu_->addAction(QStringLiteral("评价记录")), &QAction::triggered, this,
            &TrayIcon::ratingRecordRequested);
    connect(menu_->addAction(QStringLiteral("运行记录")), &QAction::triggered, this,
            &TrayIcon::runLogRequested);
    menu_->addSeparator();
    autoCollect_ = menu_->addAction(QStringLiteral("自动获取"));
    autoCollect_->setCheckable(true);
    connect(autoCollect_, &QAction::toggled, this, &TrayIcon::autoCollectToggled);
    autostart_ = menu_->addAction(QStringLiteral("开机启动"));
    autostart_->setCheckable(true);
    connect(autostart_, &QAction::toggled, this, &TrayIcon::autostartToggled);
    connect(menu_->addAction(QStringLiteral("设置…")), &QAction::triggered, this,
            &TrayIcon::settingsRequested);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("退出")), &QAction::triggered, this, &TrayIcon::quitRequested);
    toolTip_ = QStringLiteral("Quelbrin");
}

TrayIcon::~TrayIcon() {
    // Deleted here, before the member destructor frees menu_, because the icon uses that menu and
    // would otherwise live on until QObject deletes its children.
    delete icon_;
}

bool TrayIcon::desktopHasTray() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::show() {
    // Without a tray the icon is never created, and the caller gets false.
    if (!desktopHasTray())
        return false;
    // Created once; later calls only show it again.
    if (icon_ == nullptr) {
        icon_ = new QSystemTrayIcon(this);
        icon_->setContextMenu(menu_.get());
        applyIcon();
        icon_->setToolTip(toolTip_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A single or double click opens the window; other activations, such as the context
            // menu, do nothing here.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                Q_EMIT showWindowRequested();
        });
        connect(icon_, &QSystemTrayIcon::messageClicked, this, &TrayIcon::showWindowRequested);
    }
    icon_->show();
    return true;
}

bool TrayIcon::isShown() const {
    return icon_ != nullptr && icon_->isVisible();
}

void TrayIcon::setStatus(const QString& text, bool urgent) {
    toolTip_ = text.isEmpty() ? QStringLiteral("Quelbrin") : QStringLiteral("Quelbrin\n") + text;
    // marked_ is stored even before the icon exists, so show() later draws the right mark.
    const bool markChanged = urgent != marked_;
    marked_ = urgent;
    if (icon_ == nullptr)
        return;
    icon_->setToolTip(toolTip_);
    // The picture is repainted only when the mark flips, not on every tooltip change.
    if (markChanged)
        applyIcon();
}

QString TrayIcon::toolTip() const {
    return toolTip_;
}

void TrayIcon::setAutoCollectChecked(bool checked) {
    // Without the blocker, setChecked would emit toggled and send autoCollectToggled back as if
    // the seller had clicked.
    const QSignalBlocker quiet(autoCollect_);
    autoCollect_->setChecked(checked);
}

void TrayIcon::setAutostartChecked(bool checked) {
    const QSignalBlocker quiet(autostart_);
    autostart_->setChecked(checked);
}

void TrayIcon::showMessage(const QString& title, const QString& text) {
    // Messages sent while the icon is hidden or missing are dropped.
    if (isShown())
        icon_->showMessage(title, text, QSystemTrayIcon::Information);
}

void TrayIcon::applyIcon() {
    // Needs icon_ to exist; it is called only from show() after creation and from setStatus after
    // the null check.
    icon_->setIcon(trayIcon(marked_));
}

} // namespace quelbrin
