// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/quietruns.h"

#include "app/activity.h"
#include "app/programflow.h"
#include "app/shopdesk.h"
#include "browser/hiddenbrowser.h"
#include "flow/flowcontext.h"
#include "flow/lastday.h"
#include "flow/orderkeeper.h"
#include "flow/pageflow.h"
#include "flow/runlog.h"
#include "market/addresses.h"
#include "market/markettime.h"
#include "orders/ordertable.h"
#include "shops/shoplist.h"
#include "store/storewriter.h"

#include <QScopedValueRollback>

namespace quelbrin {

namespace {

// The window's controls as a shop out of sight reaches them: its messages, named after the shop,
// and its progress; the lists' counts, the buttons, the caption and the timers stay the shown
// shop's.
class RelayedControls : public ControlsPort {
public:
    RelayedControls(ControlsPort& shown, std::string label) : shown_(shown), label_(std::move(label)) {}

    // Only the message part passes, prefixed with the shop's label: label 店铺“A” and text X show as
    // 店铺“A”：X. said keeps X without the label, which guard summaries and run outcomes read. Other
    // parts, and anything while not relaying, are dropped.
    void setStatusText(int part, const std::string& text) override {
        if (relaying && part == messagePart) {
            shown_.setStatusText(part, label_ + "：" + text);
            said = text;
        }
    }
    void showProgress(int done, int total) override {
        if (relaying)
            shown_.showProgress(done, total);
    }
    void setWindowCaption(const std::string&) override {}
    void setButtonEnabled(Button, bool) override {}
    void setPictureBytes(const Bytes&) override {}
    // Periods are kept here, keepAlive in slot 0 and every other timer in slot 1, so the flow
    // reads back what it set while the window's timers stay untouched.
    void setTimerPeriod(Timer timer, int milliseconds) override {
        periods_[timer == Timer::keepAlive ? 0 : 1] = milliseconds;
    }
    int timerPeriod(Timer timer) const override { return periods_[timer == Timer::keepAlive ? 0 : 1]; }
    bool copyToClipboard(const std::string&) override { return false; }
    void showListSummary(const std::string&) override {}
    void showMessage(const std::string&, const std::string&) override {}
    void announce(const std::string&, const std::string&) override {}

    // Off until a run or turn begins, so whatever is said while the keeper restores the shop in
    // ShopOutOfSight's constructor never reaches the window.
    bool relaying = false;
    // The last message relayed.
    std::string said;

private:
    ControlsPort& shown_;
    std::string label_;
    int periods_[2] = {0, 0};
};

// A shop not on screen as a run or a guard turn works on it: its own flow state and lists, restored
// from the store and kept there, its messages relayed under its name.
struct ShopOutOfSight {
    // keeper is declared last, so state, controls and both lists it refers to exist before it is
    // built; seller id and nick are set before restoreSeller so the restore reads that seller's
    // records.
    ShopOutOfSight(const Shop& shop, ControlsPort& shown, StoreWriter& writer)
        : controls(shown, "店铺“" + shop.nick + "”"),
          keeper({state, controls, bothUnrated, buyerRated, writer}) {
        state.sellerId = shop.sellerId;
        state.sellerNick = shop.nick;
        keeper.restoreSeller(shop.sellerId);
    }

    RelayedControls controls;
    FlowState state;
    OrderRowTable bothUnrated;
    OrderRowTable buyerRated;
    OrderKeeper keeper;
};

// Its page that nobody sees, of its own profile, read with its own cookies by a flow of its own.
struct PageOutOfSight {
    // browser and pages are declared before flow, so its context points at built objects; the flow
    // gets the shop's own keeper, so what the run learns is stored under that shop's seller.
    PageOutOfSight(ShopOutOfSight& shop, QWebEngineProfile* profile, std::shared_ptr<CookieJar> jar,
                   EventPump& pump)
        : browser(profile), pages(networkPages(std::move(jar))),
          flow(FlowContext{browser, shop.controls, pump, *pages, shop.state, marketNow, &shop.keeper},
               shop.bothUnrated, shop.buyerRated) {
        QObject::connect(&browser, &HiddenBrowser::pageLoaded, &browser, [this] { flow.onPageLoaded(); });
    }

    HiddenBrowser browser;
    std::unique_ptr<PageSource> pages;
    PageFlow flow;
};

} // namespace

// For nick A: verification gives 店铺“A”需要安全验证，请切换到该店铺完成验证; any other barrier gives the sign-in
// text.
std::string shopBarrierText(const std::string& nick, Barrier barrier) {
    return "店铺“" + nick + "”" +
           (barrier == Barrier::verification ? "需要安全验证，请切换到该店铺完成验证"
                                             : "登录已失效，请重新登录");
}

QuietRuns::QuietRuns(ShopDesk& desk, Activity& activity, StoreWriter& writer, EventPump& pump,
                     ControlsPort& controls, QObject* parent)
    : QObject(parent), desk_(desk), activity_(activity), writer_(writer), pump_(pump), controls_(controls) {
    // Signed in again, in the shop on screen: its runs go on.
    connect(&desk_, &ShopDesk::signedIn, this,
            [this](const QString& seller) { lapsed_.erase(seller.toStdString()); });
}

// Skips the shown shop, shops with no seller id and sellers in lapsed_; the order is the shop
// list's.
std::vector<int> QuietRuns::toCollect() const {
    std::vector<int> numbers;
    const ShopList& shops = desk_.shops();
    for (const Shop& shop : shops.shops())
        if (shop.number != shops.shown() && !shop.sellerId.empty() && lapsed_.count(shop.sellerId) == 0)
            numbers.push_back(shop.number);
    return numbers;
}

bool QuietRuns::anyToCollect() const {
    return !toCollect().empty();
}

bool QuietRuns::noteLapsed(const std::string& seller) {
    // insert's second is true only when the seller was not yet in the set, so a lapse reports true
    // once until signedIn erases it.
    return lapsed_.insert(seller).second;
}

std::vector<OtherShopEnd> QuietRuns::collect() {
    std::vector<OtherShopEnd> ends;
    // A call made from inside one of a run's own waits returns an empty list instead of starting a
    // second pass.
    if (collecting_)
        return ends;
    // The rollback puts collecting_ back to false on every return.
    const QScopedValueRollback busy(collecting_, true);
    const Activity::Acting acting(activity_, Doing::collecting);
    // Taken now: the list may change while a run waits.
    for (const int number : toCollect())
        if (desk_.shops().find(number) && number != desk_.shops().shown())
            ends.push_back(collectShop(number));
    return ends;
}

std::vector<OtherShopGuard>
QuietRuns::guard(const std::function<GuardSettings(const std::string& seller)>& settingsOf) {
    std::vector<OtherShopGuard> turns;
    if (collecting_)
        return turns;
    const QScopedValueRollback busy(collecting_, true);
    const Activity::Acting acting(activity_, Doing::guarding);
    for (const int number : toCollect()) {
        const Shop* shop = desk_.shops().find(number);
        // settingsOf is asked for each shop, and only shops whose guard is on get a turn.
        if (shop && number != desk_.shops().shown() && settingsOf(shop->sellerId).on)
            turns.push_back(guardShop(number, settingsOf));
    }
    return turns;
}

bool QuietRuns::collectShown(FlowState& state, OrderRows& bothUnrated, OrderRows& buyerRated,
                             ListRecorder* recorder, BrowserPort& window) {
    // A hidden browser on the shown shop's profile and jar, so the page the seller sees does not
    // move while the flow fills the lists passed in.
    HiddenBrowser browser(desk_.shownProfile());
    const std::unique_ptr<PageSource> pages = networkPages(desk_.jarFor(desk_.shops().shown()));
    FlowContext context{browser, controls_, pump_, *pages, state};
    context.recorder = recorder;
    PageFlow flow(context, bothUnrated, buyerRated);
    connect(&browser, &HiddenBrowser::pageLoaded, this, [&flow] { flow.onPageLoaded(); });
    const bool whole = collectBothLists(flow, state);
    // The seller signs in again on the page on screen.
    if (state.lastRunBarrier != Barrier::none)
        window.navigate(accountPageAddress());
    return whole;
}

OtherShopGuard
QuietRuns::guardShop(int number, const std::function<GuardSettings(const std::string& seller)>& settingsOf) {
    // A copy rather than a pointer: the shop list may change while the turn waits.
    const Shop shop = *desk_.shops().find(number);
    OtherShopGuard end;
    end.number = number;
    end.seller = shop.sellerId;
    end.nick = shop.nick;
    end.settings = settingsOf(shop.sellerId);

    ShopOutOfSight world(shop, controls_, writer_);
    // Nothing due: no page, so no renderer, for a look that finds nothing.
    const GuardChoice due = chooseForGuard(guardCandidates(world.state, world.bothUnrated, world.buyerRated),
                                           shop.sellerId, end.settings.hours, marketNow());
    // Nothing to rate and nothing to look at first: end keeps its default turn and no page or
    // renderer is made.
    if (due.rate.empty() && due.lookFirst.empty())
        return end;
    PageOutOfSight page(world, desk_.profileFor(number), desk_.jarFor(number), pump_);
    PageFlow& flow = page.flow;
    RelayedControls& controls = world.controls;

    const std::string seller = shop.sellerId;
    controls.relaying = true;
    // Each batch the turn starts gets guardNow re-reading this seller's settings, so a change made
    // while it waits applies to the next order; end.summary takes the last message relayed when
    // each batch returns.
    end.turn = flow.onGuardTurn(end.settings,
                                [&flow, &controls, &end, &settingsOf, seller](const RatingRequest& request) {
                                    RatingRequest live = request;
                                    live.guardNow = [&settingsOf, seller] { return settingsOf(seller); };
                                    flow.onRateOrders(live);
                                    end.summary = controls.said;
                                });
    controls.relaying = false;
    if (end.turn.barrier != Barrier::none) {
        // Said through the window's own controls, so it is not prefixed with the label.
        controls_.setStatusText(messagePart, shopBarrierText(shop.nick, end.turn.barrier));
        end.lapseNew = noteLapsed(shop.sellerId);
    }
    return end;
}

OtherShopEnd QuietRuns::collectShop(int number) {
    const Shop shop = *desk_.shops().find(number);
    OtherShopEnd end;
    end.number = number;
    end.seller = shop.sellerId;
    end.nick = shop.nick;

    ShopOutOfSight world(shop, controls_, writer_);
    // Taken before the run so ordersEnteringLastDay can tell which orders newly entered their last
    // day.
    const std::map<std::string, bool> before = world.state.underLastDay;
    PageOutOfSight page(world, desk_.profileFor(number), desk_.jarFor(number), pump_);
    RelayedControls& controls = world.controls;
    FlowState& state = world.state;
    const OrderRowTable& bothUnrated = world.bothUnrated;
    const OrderRowTable& buyerRated = world.buyerRated;

    controls.relaying = true;
    end.whole = collectBothLists(page.flow, state);
    controls.relaying = false;
    end.barrier = state.lastRunBarrier;
    if (end.barrier != Barrier::none) {
        // Said of the shop, which the seller has to show to sign in again.
        controls_.setStatusText(messagePart, shopBarrierText(shop.nick, end.barrier));
        end.outcome = shopBarrierText(shop.nick, end.barrier);
        // A stopped run never counts as whole, whatever collectBothLists returned.
        end.whole = false;
        end.lapseNew = noteLapsed(shop.sellerId);
        return end;
    }
    // One time for the outcome and both lists, so they agree; both-unrated orders come first in
    // enteringLastDay.
    const DateTime now = marketNow();
    end.outcome = runOutcomeText(controls.said, bothUnrated, buyerRated, now);
    end.enteringLastDay = ordersEnteringLastDay(state, before, bothUnrated, now, NewOrders::unseen);
    const std::vector<std::string> buyer =
        ordersEnteringLastDay(state, before, buyerRated, now, NewOrders::unseen);
    end.enteringLastDay.insert(end.enteringLastDay.end(), buyer.begin(), buyer.end());
    // Kept before it is told, so that no restart tells it again.
    if (!end.enteringLastDay.empty())
        world.keeper.lastDayAnnounced(end.enteringLastDay);
    return end;
}

} // namespace quelbrin
