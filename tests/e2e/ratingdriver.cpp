// SPDX-License-Identifier: GPL-3.0-or-later
#include "ratingdriver.h"

#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/ratingdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace quelbrin::test {

// The timer starts at construction, so a driver made before the press is already polling every 50
// ms while the press's nested dialog loops run.
DialogDriver::DialogDriver(Setup setup) : setup_(std::move(setup)) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    timer_.start();
}

void DialogDriver::step() {
    QWidget* modal = QApplication::activeModalWidget();
    // Every message box found on a tick is recorded and answered Yes.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        questions.append(box->text());
        box->button(QMessageBox::Yes)->click();
    } else if (auto* dialog = qobject_cast<RatingDialog*>(modal); dialog && !handled_.contains(dialog)) {
        handled_.insert(dialog);
        ++dialogs;
        countText = dialog->countLabel().text();
        // setup_ runs first, so okEnabled reflects the dialog after the setup has chosen a result
        // and typed a comment.
        setup_(*dialog);
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        okEnabled = ok->isEnabled();
        // Queued: a second question opens a loop of its own, which this timer must get back to.
        if (okEnabled)
            QMetaObject::invokeMethod(ok, &QPushButton::click, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
}

std::map<std::string, OrderState> simOrders(JourneyHarness& h) {
    std::map<std::string, OrderState> out;
    // Moves each order out of the returned vector; a repeated number would keep the last one.
    for (OrderState& o : h.sim().orders())
        out[o.number] = std::move(o);
    return out;
}

std::vector<std::string> openRows(JourneyHarness& h, bool bothUnrated, std::size_t count, std::size_t skip,
                                  int items) {
    const auto orders = simOrders(h);
    std::vector<std::string> out;
    // Walks the list's rows in their shown order and passes over numbers that are unknown to the
    // simulator, expired or rated. With items above zero, it also passes over other item counts.
    // skip is used up only on matching rows, so a skip of 1 and a count of 2 returns the second
    // and third matches. A count of zero never matches after a push, so every match is returned.
    for (const std::string& number : column(h.list(bothUnrated).rows(), orderNumberColumn)) {
        const auto found = orders.find(number);
        if (found == orders.end() || found->second.expired || found->second.rated)
            continue;
        if (items > 0 && static_cast<int>(found->second.items.size()) != items)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        out.push_back(number);
        if (out.size() == count)
            break;
    }
    return out;
}

void selectOrders(JourneyHarness& h, const std::vector<std::string>& both,
                  const std::vector<std::string>& buyer) {
    // Both selections are cleared first, so only the given orders end up selected.
    for (const bool b : {true, false})
        h.list(b).clearSelection();
    for (const auto& [b, numbers] : {std::pair{true, &both}, std::pair{false, &buyer}}) {
        OrderListView& list = h.list(b);
        list.setFocus();
        for (const std::string& number : *numbers) {
            // findOrder gives -1 for a number that is not listed, which makes an invalid index;
            // that number is skipped.
            const QModelIndex index = list.model()->index(list.rows().findOrder(number), 0);
            if (!index.isValid())
                continue;
            // Scrolling first keeps visualRect on screen, so the Ctrl+click lands on the row and
            // adds it to the selection.
            list.scrollTo(index);
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                              list.visualRect(index).center());
        }
    }
}

bool pressRateOrders(JourneyHarness& h) {
    RateOrdersButton& button = h.session().mainWindow().rateOrdersButton();
    // A disabled button means nothing is selected, so nothing is clicked.
    if (!button.isEnabled())
        return false;
    QTest::mouseClick(&button, Qt::LeftButton);
    return true;
}

std::map<std::string, int> ratingPosts(JourneyHarness& h) {
    std::map<std::string, int> posts;
    for (const LoggedRequest& r : h.sim().requestLog()) {
        // Counts only POSTs to the result path. The order number is the text after "tradeID=",
        // whose 8 characters are skipped, up to the next '&' or the end. For example,
        // "a=1&tradeID=123&b=2" gives "123".
        if (r.method != "POST" || r.path != ratingResultPath)
            continue;
        const auto at = r.body.find("tradeID=");
        if (at == std::string::npos)
            continue;
        const auto end = r.body.find('&', at);
        ++posts[r.body.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8)];
    }
    return posts;
}

int ratingPageRequests(JourneyHarness& h, const std::string& number) {
    int n = 0;
    for (const LoggedRequest& r : h.sim().requestLog())
        if (r.scheme == "https" && r.path == ratingPath &&
            r.target.find("tradeID=" + number) != std::string::npos)
            ++n;
    return n;
}

bool listed(JourneyHarness& h, const std::string& number) {
    // True while the order shows in either list.
    return h.list(true).rows().findOrder(number) != -1 || h.list(false).rows().findOrder(number) != -1;
}

} // namespace quelbrin::test
