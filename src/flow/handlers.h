#pragma once
// Everything the window's controls and timers hand to the page flow. The wiring table binds each
// control event to one of these; the flow implements them.

namespace quelbrin {

enum class ListId { bothUnrated, buyerRated };

class FlowHandlers {
public:
    virtual ~FlowHandlers() = default;

    virtual void onPageLoaded() = 0;          // every completed load of mainBrowser
    virtual void onBothUnratedClicked() = 0;  // collect orders neither side has rated
    virtual void onBuyerRatedClicked() = 0;   // collect orders the buyer has rated
    virtual void onRatingManagerClicked() = 0;
    virtual void onKeepAliveTick() = 0;
    virtual void onDaysLeftTick() = 0;
    virtual void onListDoubleClicked(ListId list) = 0;
    // Called before the list reacts to the press, so the selection is the one before it.
    virtual void onListRightButtonPressed(ListId list) = 0;
    virtual void onListHeaderClicked(ListId list, int column) = 0;
};

} // namespace quelbrin
