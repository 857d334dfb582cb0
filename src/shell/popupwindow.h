// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window that takes the pages asking for a new window: a top-level window of its own with one
// browser covering it, deleted when closed.
#include <QWidget>

class QWebEngineProfile;

namespace quelbrin {

class Browser;
class OuterFrame;

class PopupWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize outerSize{1024, 768};

    explicit PopupWindow(QWebEngineProfile* profile);
    ~PopupWindow() override;

    Browser& browser() const { return *browser_; }

Q_SIGNALS:
    // Raised once, when the window is first shown.
    void created();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Browser* browser_;
    OuterFrame* frame_;
    bool created_ = false;
};

} // namespace quelbrin
