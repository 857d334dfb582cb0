// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/guardturn.h"

#include "fetch/decode.h"
#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/markettime.h"
#include "market/readers.h"
#include "orders/ordering.h"
#include "orders/orderrows.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace quelbrin {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

void addCandidates(const FlowState& state, const OrderRows& list, std::vector<GuardCandidate>& out) {
    for (int row = 0; row < list.rowCount(); ++row) {
        GuardCandidate c;
        c.order = list.cellText(row, orderNumberColumn);
        // The lists hold the orders of the seller signed in.
        c.sellerId = state.sellerId;
        c.dealTime = parseDateTime(list.cellText(row, dealTimeColumn));
        if (const auto read = state.dealTimeReadAt.find(c.order); read != state.dealTimeReadAt.end())
            c.dealTimeReadAt = marketTimeOfEpochSeconds(read->second);
        c.excluded = state.excluded.count(c.order) != 0;
        c.unconfirmed = state.ratingBatch.unconfirmed.count(c.order) != 0 || list.ratingUnconfirmed(row);
        c.triedByGuard = state.guardTried.count(c.order) != 0;
        out.push_back(std::move(c));
    }
}

} // namespace

std::vector<GuardCandidate> guardCandidates(const FlowState& state, const OrderRows& bothUnrated,
                                            const OrderRows& buyerRated) {
    std::vector<GuardCandidate> candidates;
    addCandidates(state, bothUnrated, candidates);
    addCandidates(state, buyerRated, candidates);
    return candidates;
}

std::int64_t marketEpochSeconds(DateTime marketTime) {
    const double days = daysBetween(marketTime, makeDateTime(1970, 1, 1));
    return std::llround(days * secondsPerDay) - marketUtcOffset.count();
}

DateTime marketTimeOfEpochSeconds(std::int64_t seconds) {
    return marketTimeAt(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

GuardTurnTaker::GuardTurnTaker(FlowContext& flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList,
                               Rate rate)
    : flow_(flow), bothUnratedList_(bothUnratedList), buyerRatedList_(buyerRatedList),
      rate_(std::move(rate)) {}

GuardTurn GuardTurnTaker::take(const GuardSettings& settings) {
    FlowState& state = flow_.state;
    GuardTurn turn;
    if (!settings.on || state.sellerId.empty() || state.collectionRunning || state.ratingBatch.running ||
        state.pickingUpIdentity)
        return turn;
    const int hours = guardHoursOrDefault(settings.hours);
    GuardChoice choice = chooseForGuard(guardCandidates(state, bothUnratedList_, buyerRatedList_),
                                        state.sellerId, hours, flow_.now());
    if (choice.rate.empty() && choice.lookFirst.empty())
        return turn;
    if (state.signInLapsed) {
        // Every page would show the same sign-in page: the seller is told and the guard waits.
        turn.barrier =
            state.lastRunBarrier == Barrier::verification ? Barrier::verification : Barrier::signIn;
        return turn;
    }

    // The reads below wait with events running; the window may show another shop by their end.
    const std::string seller = state.sellerId;
    // A stale list must not make the guard rate an order that is not due: the time is read again.
    if (!choice.lookFirst.empty()) {
        for (const std::string& order : choice.lookFirst) {
            if (state.sellerId != seller)
                return turn;
            turn.barrier = look(order, turn.looked);
            if (turn.barrier != Barrier::none) {
                state.signInLapsed = true;
                return turn;
            }
        }
        // Nothing of another shop's is chosen with this shop's settings.
        if (state.sellerId != seller)
            return turn;
        choice = chooseForGuard(guardCandidates(state, bothUnratedList_, buyerRatedList_), seller, hours,
                                flow_.now());
    }
    if (choice.rate.empty())
        return turn;

    RatingRequest request;
    request.result = RatingResult::good;
    request.comment = settings.comment;
    request.by = RatedBy::guard;
    // The settings of this turn, unless the caller knows them as they stand at each order.
    request.guardNow = [settings] { return settings; };
    for (const std::string& order : choice.rate)
        request.orders.push_back(
            {bothUnratedList_.findOrder(order) != -1 ? ListId::bothUnrated : ListId::buyerRated, order});
    if (turn.looked > 0)
        flow_.pump.delayProcessingEvents(pauseBetweenReads);
    // The batch keeps each order it submits for the guard in guardTried, whatever came of it: the
    // guard never submits an order a second time.
    rate_(request);
    turn.rated = state.ratingBatch.rated;
    turn.barrier = state.ratingBatch.barrier;
    // Known to the flow as a lapse, so that the seller's next sign-in is picked up as one.
    if (turn.barrier != Barrier::none)
        state.signInLapsed = true;
    return turn;
}

Barrier GuardTurnTaker::look(const std::string& order, int& looked) {
    const bool bothUnrated = bothUnratedList_.findOrder(order) != -1;
    OrderRows& list = bothUnrated ? bothUnratedList_ : buyerRatedList_;
    const int rowBefore = list.findOrder(order);
    if (rowBefore == -1)
        return Barrier::none;
    if (looked > 0)
        flow_.pump.delayProcessingEvents(pauseBetweenReads);
    const QueryKind kind = bothUnrated ? QueryKind::bothUnrated : QueryKind::buyerRated;
    flow_.controls.setStatusText(messagePart, "正在获取订单号" + order + "的成交时间");
    const PageReply reply = flow_.pages.fetchPage(orderDetailAddress(kind, rowBefore + 1, order));
    ++looked;
    const std::string text = utf8ToLocalText(reply.body);
    const DetailAnswer answer = classifyDetailAnswer(reply.address, reply.status, text);
    if (answer == DetailAnswer::signIn)
        return Barrier::signIn;
    if (answer == DetailAnswer::verification)
        return Barrier::verification;
    // Events ran while the page came: the row is found again.
    const int row = list.findOrder(order);
    const std::optional<std::string> deal = readDealTime(text);
    if (answer != DetailAnswer::dealTime || row == -1 || !deal)
        return Barrier::none;
    list.setCellText(row, dealTimeColumn, *deal);
    writeDaysLeft(list, row, flow_.now());
    flow_.state.dealTimeReadAt[order] = marketEpochSeconds(flow_.now());
    if (flow_.recorder != nullptr)
        flow_.recorder->dealTimeRead(list, order, *deal);
    return Barrier::none;
}

GuardTiming::GuardTiming(std::int64_t idleNeeded) : idleNeeded_(idleNeeded) {}

GuardStep GuardTiming::onOccasion(bool on, const AutoCollectConditions& conditions) const {
    if (!on || !conditions.identityKnown || waitingForSignIn_)
        return GuardStep::off;
    return momentRight(conditions) ? GuardStep::act : GuardStep::wait;
}

bool GuardTiming::momentRight(const AutoCollectConditions& conditions) const {
    // As the schedule does: never in the seller's way, never in a run's or a batch's.
    return !conditions.collecting && !conditions.ratingPageOpen && conditions.idleMs >= idleNeeded_;
}

std::vector<GuardNotice> GuardTiming::onTurnTaken(const GuardTurn& turn, const std::string& nick, int hours) {
    std::vector<GuardNotice> notices;
    if (turn.rated > 0)
        notices.push_back(
            {guardTitle, guardRatedNotice(static_cast<std::size_t>(turn.rated), nick, hours), true});
    if (turn.barrier != Barrier::none && !waitingForSignIn_) {
        waitingForSignIn_ = true;
        notices.push_back(
            {guardStoppedTitle, std::string(guardStoppedTitle) + "：" + barrierAdvice(turn.barrier)});
    }
    return notices;
}

} // namespace quelbrin
