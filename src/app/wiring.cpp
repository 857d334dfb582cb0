// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/wiring.h"

#include "app/activity.h"
#include "app/ratingcontrol.h"
#include "browser/browser.h"
#include "flow/handlers.h"
#include "orders/orderlistview.h"
#include "shell/mainwindow.h"
#include "shell/periodtimer.h"
#include "shell/popuprouter.h"

#include <QPushButton>

namespace quelbrin {

void wireMainWindow(MainWindow& window, FlowHandlers& flow, PopupRouter& popups, const Activity& activity) {
    Browser& browser = window.mainBrowser();
    QObject::connect(&browser, &Browser::pageLoaded, &window, [&flow] { flow.onPageLoaded(); });
    QObject::connect(&browser, &Browser::newWindowRequested, &popups, &PopupRouter::routeNewWindowToPopup);

    QObject::connect(&window.bothUnratedButton(), &QPushButton::clicked, &window, [&flow, &activity] {
        if (!activity.busy())
            flow.onBothUnratedClicked();
    });
    QObject::connect(&window.buyerRatedButton(), &QPushButton::clicked, &window, [&flow, &activity] {
        if (!activity.busy())
            flow.onBuyerRatedClicked();
    });
    QObject::connect(&window.ratingManagerButton(), &QPushButton::clicked, &window,
                     [&flow] { flow.onRatingManagerClicked(); });

    new RatingControl(window, flow, activity); // the window owns it

    QObject::connect(&window.keepAliveTimer(), &PeriodTimer::tick, &window,
                     [&flow] { flow.onKeepAliveTick(); });
    QObject::connect(&window.daysLeftTimer(), &PeriodTimer::tick, &window,
                     [&flow] { flow.onDaysLeftTick(); });

    for (const auto& [list, id] : {std::pair{&window.bothUnratedList(), ListId::bothUnrated},
                                   std::pair{&window.buyerRatedList(), ListId::buyerRated}}) {
        const ListId listId = id;
        QObject::connect(list, &OrderListView::rowDoubleClicked, &window,
                         [&flow, listId] { flow.onListDoubleClicked(listId); });
        QObject::connect(list, &OrderListView::rightButtonPressed, &window,
                         [&flow, listId] { flow.onListRightButtonPressed(listId); });
        QObject::connect(list, &OrderListView::headerClicked, &window,
                         [&flow, listId](int column) { flow.onListHeaderClicked(listId, column); });
    }
}

} // namespace quelbrin
