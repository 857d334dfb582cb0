// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runs.h"

#include "app/activity.h"
#include "app/appstate.h"
#include "app/notices.h"
#include "app/quietruns.h"
#include "app/runjournal.h"
#include "app/shopdesk.h"
#include "browser/browser.h"
#include "flow/handlers.h"
#include "flow/lastday.h"
#include "flow/listrecorder.h"
#include "flow/pageflow.h"
#include "flow/runend.h"
#include "flow/runlog.h"
#include "market/markettime.h"
#include "shell/mainwindow.h"
#include "shell/rateordersbutton.h"
#include "shell/statusstrip.h"

#include <QPushButton>

#include <optional>
#include <vector>

namespace quelbrin {

Runs::Runs(Parts parts, QObject* parent) : QObject(parent), parts_(parts) {
    MainWindow& window = parts_.window;
    // Connected after the flow's, so the run the button started is over when this is called.
    for (QPushButton* button : {&window.bothUnratedButton(), &window.buyerRatedButton()})
        connect(button, &QPushButton::clicked, this, &Runs::onCollectButtonClicked);
    connect(&window.rateOrdersButton(), &RateOrdersButton::runningChanged, this,
            &Runs::onBatchRunningChanged);
    // Connected after the flow, so a page load is seen as the flow left it.
    connect(&window.mainBrowser(), &Browser::pageLoaded, this, &Runs::noteLapseOutsideRuns);
}

std::string Runs::statusMessage() const {
    return parts_.window.statusBar().partText(messagePart).toStdString();
}

void Runs::logShown(RunKind kind, const std::string& outcome) {
    if (parts_.journal != nullptr)
        parts_.journal->add(kind, parts_.state.sellerId, parts_.state.sellerNick, outcome);
}

void Runs::noteLapseOutsideRuns() {
    const AppState& state = parts_.state;
    if (!state.signInLapsed) {
        lapseLogged_ = false;
        return;
    }
    // A run or a batch says it in its own line.
    if (lapseLogged_ || parts_.activity.busy() || state.sellerId.empty())
        return;
    lapseLogged_ = true;
    logShown(RunKind::lapse, statusMessage());
}

void Runs::onCollectButtonClicked() {
    // Pressed while something else went: the flow refused it.
    if (parts_.activity.busy())
        return;
    lapseLogged_ = parts_.state.signInLapsed;
    logShown(RunKind::button,
             runOutcomeText(statusMessage(), parts_.bothUnrated, parts_.buyerRated, marketNow()));
}

void Runs::onBatchRunningChanged(bool running) {
    // The guard's batch is part of its turn, which leaves a line of its own.
    if (!running && !parts_.activity.holds(Doing::guarding))
        logShown(RunKind::batch, statusMessage());
}

bool Runs::anyToCollect() const {
    return (!parts_.state.sellerId.empty() && !parts_.state.signInLapsed) || parts_.others.anyToCollect();
}

bool Runs::othersToCollect() const {
    return parts_.others.anyToCollect();
}

RunEnd Runs::collect(bool scheduled) {
    AppState& state = parts_.state;
    RunEnd result;
    if (parts_.activity.busy())
        return result;
    const bool others = parts_.others.anyToCollect();
    // With other shops to collect, a shown shop known to be signed out waits for the seller there.
    const bool shown = !state.sellerId.empty() && !(others && state.signInLapsed);
    if (!shown && !others)
        return result;
    result.ran = true;
    result.severalShops = others;
    const Activity::Acting acting(parts_.activity, Doing::collecting);
    result.lastDayBefore = state.underLastDay;
    std::optional<ShopRunPart> shownPart;
    if (shown) {
        // Nobody asked for a scheduled one: the page on screen stays as the seller left it.
        const bool whole = scheduled
                               ? parts_.others.collectShown(state, parts_.bothUnrated, parts_.buyerRated,
                                                            parts_.recorder, parts_.window.mainBrowser())
                               : collectBothLists(parts_.flow, state);
        shownPart = ShopRunPart{state.lastRunBarrier, whole};
        // A lapse met in the run is its line's; it is not told again as one of its own.
        lapseLogged_ = state.signInLapsed;
        logShown(scheduled ? RunKind::scheduled : RunKind::now,
                 runOutcomeText(statusMessage(), parts_.bothUnrated, parts_.buyerRated, marketNow()));
    }
    std::optional<std::vector<ShopRunPart>> otherParts;
    if (others) {
        const std::vector<OtherShopEnd> ends = parts_.others.collect();
        otherParts.emplace();
        for (const OtherShopEnd& end : ends) {
            otherParts->push_back({end.barrier, end.whole});
            if (parts_.journal != nullptr)
                parts_.journal->add(scheduled ? RunKind::scheduled : RunKind::now, end.seller, end.nick,
                                    end.outcome);
        }
        // Each shop's lapse is its own: told once by name, and the schedule goes on for the rest.
        if (shownPart && shownPart->barrier != Barrier::none && parts_.others.noteLapsed(state.sellerId))
            parts_.notices.shopLapsed(parts_.shops.shops().shown(), state.sellerNick, shownPart->barrier);
        for (const OtherShopEnd& end : ends) {
            if (end.barrier != Barrier::none) {
                if (end.lapseNew)
                    parts_.notices.shopLapsed(end.number, end.nick, end.barrier);
            } else if (!end.enteringLastDay.empty()) {
                parts_.notices.lastDay(end.number, "店铺“" + end.nick + "”", end.enteringLastDay);
                if (parts_.journal != nullptr)
                    parts_.journal->add(RunKind::notice, end.seller, end.nick,
                                        lastDayNotice(end.enteringLastDay).second);
            }
        }
    }
    result.shownCollected = shownPart && shownPart->barrier == Barrier::none;
    result.end = autoRunEndOf(shownPart, otherParts);
    Q_EMIT runEnded();
    return result;
}

void Runs::tellLastDay(const std::map<std::string, bool>& before) {
    AppState& state = parts_.state;
    const DateTime now = marketNow();
    std::vector<std::string> entering =
        ordersEnteringLastDay(state, before, parts_.bothUnrated, now, NewOrders::unseen);
    const std::vector<std::string> buyer =
        ordersEnteringLastDay(state, before, parts_.buyerRated, now, NewOrders::unseen);
    entering.insert(entering.end(), buyer.begin(), buyer.end());
    if (entering.empty())
        return;
    // Kept before it is shown, so that no restart tells it again.
    if (parts_.recorder != nullptr)
        parts_.recorder->lastDayAnnounced(entering);
    parts_.notices.lastDay(parts_.shops.shops().shown(), parts_.shops.shownLabel(), entering);
    logShown(RunKind::notice, lastDayNotice(entering).second);
}

} // namespace quelbrin
