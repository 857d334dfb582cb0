// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ratingcontrol.h"

#include "app/activity.h"
#include "flow/handlers.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"

#include <QPointer>

namespace quelbrin {

RatingControl::RatingControl(MainWindow& window, FlowHandlers& flow, const Activity& activity)
    : QObject(&window), window_(window), flow_(flow), activity_(activity), comments_(settings_) {
    connect(&window.rateOrdersButton(), &QPushButton::clicked, this, &RatingControl::onButtonClicked);
    window.setEscapeHandler([this] { return takeEscape(); });
}

RatingRequest RatingControl::selectedOrders(int* selected, int* expired, int* unconfirmed) const {
    RatingRequest request;
    int all = 0;
    int closed = 0;
    int pending = 0;
    for (const auto& [view, id] : {std::pair{&window_.bothUnratedList(), ListId::bothUnrated},
                                   std::pair{&window_.buyerRatedList(), ListId::buyerRated}}) {
        const OrderRows& rows = view->rows();
        for (const int row : view->selectedRowsInOrder()) {
            ++all;
            const std::optional<double> days = rows.daysLeft(row);
            // A row without days left is not expired. Expired is checked before unconfirmed, so
            // e.g. three selected rows, one at -0.5 days and one 待确认, give selected 3, expired 1,
            // unconfirmed 1 and one order in the request.
            if (days && *days < 0)
                ++closed;
            else if (rows.ratingUnconfirmed(row))
                ++pending;
            else
                request.orders.push_back({id, rows.cellText(row, orderNumberColumn)});
        }
    }
    // Null outputs are skipped, so the second call passes none.
    for (auto [out, value] :
         {std::pair{selected, all}, std::pair{expired, closed}, std::pair{unconfirmed, pending}})
        if (out != nullptr)
            *out = value;
    return request;
}

void RatingControl::onButtonClicked() {
    RateOrdersButton& button = window_.rateOrdersButton();
    if (button.running()) {
        flow_.onStopRating();
        return;
    }
    // Another shop collected or guarded out of sight: one account is acted on at a time.
    if (activity_.busy())
        return;
    int selected = 0;
    int expired = 0;
    int unconfirmed = 0;
    selectedOrders(&selected, &expired, &unconfirmed);
    // The dialog opens even when every selected order is expired or 待确认; only an empty selection
    // stops it.
    if (selected == 0)
        return;
    RatingDialog dialog(selected, expired, unconfirmed, comments_, &window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The orders as they stand now, not as they stood when the dialog opened.
    RatingRequest request = selectedOrders();
    // Checked again after the modal dialog: a run of another shop may have begun while it was
    // open.
    if (request.orders.empty() || activity_.busy())
        return;
    request.result = dialog.result();
    request.comment = dialog.comment().toStdString();

    QPointer<RatingControl> self(this);
    // While onRateOrders runs, running() is true, so a click on the button or Esc reaches
    // onStopRating instead of starting another batch.
    button.setRunning(true);
    flow_.onRateOrders(request);
    // The window may have been closed while the batch waited.
    if (!self)
        return;
    button.setRunning(false);
}

bool RatingControl::takeEscape() {
    // False lets the window treat Esc as it otherwise would.
    if (!window_.rateOrdersButton().running())
        return false;
    flow_.onStopRating();
    return true;
}

} // namespace quelbrin
