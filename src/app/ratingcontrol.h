// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rating batch as the seller starts and stops it: the button (or the lists' keyboard menu)
// opens the dialog, the orders selected when it is confirmed go to the flow, and while the batch
// runs the button and Esc stop it. What closing the window does to a batch is the desktop watch's
// to decide (app/desktopwatch), in the one place that decides what a close does.
#include "shell/commentbook.h"

#include "app/programsettings.h"
#include <QObject>

namespace quelbrin {

class Activity;
class FlowHandlers;
class MainWindow;
struct RatingRequest;

class RatingControl : public QObject {
    Q_OBJECT
public:
    // Lives as long as the window, as its child.
    RatingControl(MainWindow& window, FlowHandlers& flow, const Activity& activity);

    void onButtonClicked();
    // Esc during a batch stops it instead of closing the window.
    bool takeEscape();

private:
    // The selected orders of both lists, the both-unrated list first, each from the top, less those
    // past their rating window (counted in expired) and those 待确认 (counted in unconfirmed).
    RatingRequest selectedOrders(int* selected = nullptr, int* expired = nullptr,
                                 int* unconfirmed = nullptr) const;

    MainWindow& window_;
    FlowHandlers& flow_;
    const Activity& activity_;
    ProgramSettings settings_;
    CommentBook comments_;
};

} // namespace quelbrin
