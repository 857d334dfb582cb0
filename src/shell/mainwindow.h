// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window the program opens: a control strip with the seller's picture, the two collect buttons
// and the two order lists over the upper part of the main browser, two buttons below the strip, and
// the status bar along the bottom. Earlier controls lie on top of later ones where they overlap.
#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QPushButton;
class QToolButton;
class QWebEngineProfile;

namespace quelbrin {

class AvatarPicture;
class Browser;
class OrderListView;
class OuterFrame;
class PeriodTimer;
class RateOrdersButton;
class ShapeBox;
class StatusStrip;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize outerSize{1285, 821};

    // The browser starts loading startAddress while the window is built.
    MainWindow(QWebEngineProfile* profile, const std::string& startAddress);
    ~MainWindow() override;

    PeriodTimer& daysLeftTimer() const { return *daysLeftTimer_; }
    QPushButton& ratingManagerButton() const { return *ratingManagerButton_; }
    // The arrow beside 评价管理, with 评价记录 in its menu; usable before any sign-in.
    QToolButton& ratingMenuButton() const { return *ratingMenuButton_; }
    QAction& ratingRecordAction() const { return *ratingRecordAction_; }
    RateOrdersButton& rateOrdersButton() const { return *rateOrdersButton_; }
    AvatarPicture& avatarPicture() const { return *avatarPicture_; }
    OrderListView& buyerRatedList() const { return *buyerRatedList_; }
    OrderListView& bothUnratedList() const { return *bothUnratedList_; }
    PeriodTimer& keepAliveTimer() const { return *keepAliveTimer_; }
    QPushButton& buyerRatedButton() const { return *buyerRatedButton_; }
    StatusStrip& statusBar() const { return *statusBar_; }
    QPushButton& bothUnratedButton() const { return *bothUnratedButton_; }
    ShapeBox& controlPanel() const { return *controlPanel_; }
    Browser& mainBrowser() const { return *mainBrowser_; }

    // Esc closes the window unless handler, asked first, takes the key.
    void setEscapeHandler(std::function<bool()> handler) { escapeHandler_ = std::move(handler); }
    // Every close of the window (its close button, Esc, the desktop, close()) asks handler first,
    // the one place that decides what a close does: true when it took the close, and the window
    // stays as the handler left it (hidden, say); false lets the window close.
    void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void dockStatusBar();

    PeriodTimer* daysLeftTimer_;
    QPushButton* ratingManagerButton_;
    QToolButton* ratingMenuButton_;
    QAction* ratingRecordAction_;
    RateOrdersButton* rateOrdersButton_;
    AvatarPicture* avatarPicture_;
    OrderListView* buyerRatedList_;
    OrderListView* bothUnratedList_;
    PeriodTimer* keepAliveTimer_;
    QPushButton* buyerRatedButton_;
    StatusStrip* statusBar_;
    QPushButton* bothUnratedButton_;
    ShapeBox* controlPanel_;
    Browser* mainBrowser_;
    OuterFrame* frame_;
    std::function<bool()> escapeHandler_;
    std::function<bool()> closeHandler_;
};

} // namespace quelbrin
