// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs that move no page the seller sees: the scheduled run of the shop on screen, and every shop
// not on screen, one after another, each in a page of its own profile that nobody sees and with
// its own cookies. What a run learns is kept under its shop's seller, as a button's run keeps it.
#include "flow/guardturn.h"
#include "market/answers.h"

#include <QObject>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quelbrin {

class Activity;
class BrowserPort;
class ControlsPort;
class EventPump;
class ListRecorder;
class OrderRows;
struct FlowState;
class ShopDesk;
class StoreWriter;

// How one shop's collection ended.
struct OtherShopEnd {
    int number = 0;
    std::string seller;
    std::string nick;
    // The sign-in or check page that stopped it; none when it was not stopped.
    Barrier barrier = Barrier::none;
    // Every page and every deal time there was was read.
    bool whole = false;
    // The first time this lapse was met since the shop last signed in: to be told, once.
    bool lapseNew = false;
    // Orders that entered their last day, already kept as told.
    std::vector<std::string> enteringLastDay;
    // How it ended, as the status bar said it, with the counts of both lists after it.
    std::string outcome;
};

// How one guard turn of a shop not on screen went.
struct OtherShopGuard {
    int number = 0;
    std::string seller;
    std::string nick;
    GuardSettings settings;
    GuardTurn turn;
    // The first time this lapse was met since the shop last signed in: to be told, once.
    bool lapseNew = false;
    // What its batch said at its end; empty when none ran.
    std::string summary;
};

// What the seller is told of a shop stopped at a sign-in or check page: 店铺“nick”登录已失效，请重新登录.
std::string shopBarrierText(const std::string& nick, Barrier barrier);

class QuietRuns : public QObject {
    Q_OBJECT
public:
    QuietRuns(ShopDesk& desk, Activity& activity, StoreWriter& writer, EventPump& pump,
              ControlsPort& controls, QObject* parent = nullptr);

    // Both lists of the shop on screen, into the window's lists, as the buttons would collect them
    // but in a page of its own; true when every page and deal time was read. A run stopped at a
    // sign-in or check page brings the marketplace's page for it to window.
    bool collectShown(FlowState& state, OrderRows& bothUnrated, OrderRows& buyerRated, ListRecorder* recorder,
                      BrowserPort& window);
    // A shop not on screen that has signed in and whose sign-in is not known to have lapsed.
    bool anyToCollect() const;
    // Both lists of each such shop, one shop at a time; the status bar follows along. Switching
    // shops is refused meanwhile. A shop whose sign-in lapsed is skipped from then on, until it
    // signs in again.
    std::vector<OtherShopEnd> collect();
    // One guard turn of each such shop whose guard is on, one shop at a time, as the guard of the
    // shop on screen takes it: due orders rated 好评 through the batch, in a page of the shop's own
    // profile that nobody sees and that is made only when something is due. settingsOf gives a
    // shop's guard settings as they stand, asked again before each order's form.
    std::vector<OtherShopGuard>
    guard(const std::function<GuardSettings(const std::string& seller)>& settingsOf);
    // True the first time the seller's sign-in is met lapsed since it last signed in.
    bool noteLapsed(const std::string& seller);

private:
    // The shops not on screen that have signed in and are not known to have lapsed, in order.
    std::vector<int> toCollect() const;
    OtherShopEnd collectShop(int number);
    OtherShopGuard guardShop(int number,
                             const std::function<GuardSettings(const std::string& seller)>& settingsOf);

    ShopDesk& desk_;
    Activity& activity_;
    StoreWriter& writer_;
    EventPump& pump_;
    ControlsPort& controls_;
    std::set<std::string> lapsed_;
    // Not entered again from one of its own waits.
    bool collecting_ = false;
};

} // namespace quelbrin
