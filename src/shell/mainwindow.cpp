// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/mainwindow.h"

#include "browser/browser.h"
#include "orders/orderlistview.h"
#include "shell/avatarpicture.h"
#include "shell/outerframe.h"
#include "shell/periodtimer.h"
#include "shell/rateordersbutton.h"
#include "shell/shapebox.h"
#include "shell/statusstrip.h"

#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace quelbrin {

namespace {

QPushButton* makeButton(const char* caption, QWidget* parent, QRect place) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setEnabled(false);
    return button;
}

// Qt puts later siblings on top; the window's rule is the reverse, so restack top-down.
void stackTopDown(std::initializer_list<QWidget*> topToBottom) {
    for (QWidget* widget : topToBottom)
        widget->lower();
}

} // namespace

MainWindow::MainWindow(QWebEngineProfile* profile, const std::string& startAddress) : QWidget(nullptr) {
    setWindowTitle(QStringLiteral("Quelbrin"));
    applyFixedFrameFlags(this);
    frame_ = new OuterFrame(this, outerSize);
    // A window shortcut, so a control that takes Esc for itself still gets it first.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (!escapeHandler_ || !escapeHandler_())
            close();
    });

    controlPanel_ = new ShapeBox(this);
    controlPanel_->setGeometry(0, 0, 1262, 198);

    daysLeftTimer_ = new PeriodTimer(this);
    ratingManagerButton_ = makeButton("评价管理", this, {40, 200, 80, 32});
    // The button's click keeps opening the marketplace's page; what the program itself kept of
    // ratings is one click away in the arrow's menu.
    ratingMenuButton_ = new QToolButton(this);
    ratingMenuButton_->setGeometry(120, 200, 16, 32);
    ratingMenuButton_->setArrowType(Qt::DownArrow);
    ratingMenuButton_->setPopupMode(QToolButton::InstantPopup);
    ratingMenuButton_->setToolTip(QStringLiteral("评价记录"));
    auto* ratingMenu = new QMenu(ratingMenuButton_);
    ratingRecordAction_ = ratingMenu->addAction(QStringLiteral("评价记录"));
    ratingMenuButton_->setMenu(ratingMenu);
    // Just below the rating manager, the same size.
    rateOrdersButton_ = new RateOrdersButton(this);
    rateOrdersButton_->setGeometry(40, 236, 80, 32);
    avatarPicture_ = new AvatarPicture(controlPanel_);
    avatarPicture_->setGeometry(40, 16, 80, 80);
    buyerRatedList_ =
        new OrderListView({"对方已评价订单编号", "买家帐号", "交易成功时间", "到期时间"}, controlPanel_);
    buyerRatedList_->setGeometry(707, 0, 555, 197);
    bothUnratedList_ =
        new OrderListView({"双方未评价订单编号", "买家帐号", "交易成功时间", "到期时间"}, controlPanel_);
    bothUnratedList_->setGeometry(152, 0, 555, 197);
    keepAliveTimer_ = new PeriodTimer(this);
    buyerRatedButton_ = makeButton("取对方已评价订单", controlPanel_, {22, 152, 112, 32});
    statusBar_ = new StatusStrip(this);
    bothUnratedButton_ = makeButton("取双方未评价订单", controlPanel_, {22, 112, 112, 32});
    mainBrowser_ = new Browser(profile, this);
    mainBrowser_->setGeometry(0, 0, 1280, 776);

    for (QWidget* focusable :
         std::initializer_list<QWidget*>{bothUnratedList_, buyerRatedList_, mainBrowser_})
        focusable->setFocusPolicy(Qt::StrongFocus);
    stackTopDown({ratingManagerButton_, ratingMenuButton_, rateOrdersButton_, statusBar_, controlPanel_,
                  mainBrowser_});
    rateOrdersButton_->serveLists({bothUnratedList_, buyerRatedList_});
    stackTopDown({avatarPicture_, buyerRatedList_, bothUnratedList_, buyerRatedButton_, bothUnratedButton_});
    dockStatusBar();

    mainBrowser_->navigate(startAddress);
}

MainWindow::~MainWindow() = default;

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dockStatusBar();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeHandler_ && closeHandler_()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::dockStatusBar() {
    statusBar_->setGeometry(0, height() - StatusStrip::height, width(), StatusStrip::height);
}

} // namespace quelbrin
