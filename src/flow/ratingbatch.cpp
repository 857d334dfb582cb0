// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/ratingbatch.h"

#include "flow/flowstate.h"
#include "flow/guardturn.h"
#include "flow/listrecorder.h"
#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/ratingpages.h"
#include "orders/daysleft.h"
#include "orders/orderrows.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace quelbrin {

namespace {

// Reasons that go into the batch's status text; each reason is listed only once, however many
// orders it kept back.
constexpr const char* stoppedText = "已停止";
constexpr const char* pageFailedText = "评价页面打开失败";
constexpr const char* refusedText = "评价未被受理";
constexpr const char* formSilentText = "评价页面无响应，已停止";
constexpr const char* notKeptText = "提交记录无法写入订单存档，已停止";

// Marks the batch running however it ends.
class BatchMark {
public:
    // Clearing stopRequested at the start as well as at the end means a stop asked for between
    // batches never ends the next one.
    explicit BatchMark(RatingBatchState& batch) : batch_(batch) {
        batch_.running = true;
        batch_.stopRequested = false;
    }
    // Runs on every way out of run, the early return for an empty request included, so running
    // never stays set after the batch.
    ~BatchMark() {
        batch_.running = false;
        batch_.stopRequested = false;
    }
    // A copy would clear running in its own destructor while the batch still goes on.
    BatchMark(const BatchMark&) = delete;
    BatchMark& operator=(const BatchMark&) = delete;

private:
    RatingBatchState& batch_;
};

// For example, count(3) gives "3单", the figure with the order unit appended.
std::string count(int n) {
    return std::to_string(n) + "单";
}

// Groups held orders by reason in the order the reasons first appear: reasons A, B, A give [(A,
// 2), (B, 1)].
void addHeld(RatingReport& report, const std::string& reason) {
    const auto found = std::find_if(report.held.begin(), report.held.end(),
                                    [&](const auto& held) { return held.first == reason; });
    if (found == report.held.end())
        report.held.emplace_back(reason, 1);
    else
        ++found->second;
}

// Keeps each reason once, in the order first met, so an order stopped and one skipped for the same
// reason read as one reason.
void addReason(RatingReport& report, const std::string& reason) {
    if (std::find(report.reasons.begin(), report.reasons.end(), reason) == report.reasons.end())
        report.reasons.push_back(reason);
}

} // namespace

// The rated count always leads; every other part shows only when its count is above 0. With 2
// rated, 1 not rated and the single reason stoppedText the text is "已评2单，1单未评：已停止".
std::string ratingStatusText(const RatingReport& report) {
    std::string text = "已评" + count(report.rated);
    if (report.ratedElsewhere > 0)
        text += "，" + count(report.ratedElsewhere) + "已在别处评价";
    if (report.unconfirmed > 0)
        text += "，" + count(report.unconfirmed) + "评价结果未确认";
    for (const auto& [reason, n] : report.held)
        text += "，" + count(n) + reason + "，未评";
    if (report.notRated > 0) {
        text += "，" + count(report.notRated) + "未评";
        std::string why;
        for (const std::string& reason : report.reasons)
            why += (why.empty() ? "" : "；") + reason;
        if (!why.empty())
            text += "：" + why;
    }
    return text;
}

// Sets or clears the flag on every row from the set, so a row whose order was settled loses a mark
// left from before.
void markUnconfirmedRows(const FlowState& state, OrderRows& list) {
    const OrderNumberSet& unconfirmed = state.ratingBatch.unconfirmed;
    for (int row = 0; row < list.rowCount(); ++row)
        list.setRatingUnconfirmed(row, unconfirmed.count(list.cellText(row, orderNumberColumn)) != 0);
}

// As markUnconfirmedRows, for the orders the seller excluded from the guard.
void markExcludedRows(const FlowState& state, OrderRows& list) {
    for (int row = 0; row < list.rowCount(); ++row)
        list.setGuardExcluded(row, state.excluded.count(list.cellText(row, orderNumberColumn)) != 0);
}

RatingBatch::RatingBatch(FlowContext& flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList)
    : flow_(flow), bothUnratedList_(bothUnratedList), buyerRatedList_(buyerRatedList) {}

OrderRows& RatingBatch::listOf(ListId list) {
    return list == ListId::bothUnrated ? bothUnratedList_ : buyerRatedList_;
}

void RatingBatch::run(const RatingRequest& request) {
    FlowState& state = flow_.state;
    // Leaves everything untouched, before BatchMark exists, when no identity is known or a run or
    // another batch has the browser.
    if (state.sellerId.empty() || state.collectionRunning || state.ratingBatch.running)
        return;
    const BatchMark mark(state.ratingBatch);
    by_ = request.by;
    guardNow_ = request.guardNow;
    // Reset so whoever started the batch reads only this batch's figures and barrier.
    state.ratingBatch.rated = 0;
    state.ratingBatch.stopped = false;
    state.ratingBatch.barrier = Barrier::none;

    // An order listed twice is still rated once.
    std::vector<RatingRequest::Order> orders;
    // Keyed by list and number: the same number asked for in both lists is still taken twice.
    std::set<std::pair<ListId, std::string>> taken;
    for (const RatingRequest::Order& order : request.orders)
        if (taken.emplace(order.list, order.number).second)
            orders.push_back(order);
    // BatchMark already holds running; returning here leaves the keep-alive and the buttons as
    // they were.
    if (orders.empty())
        return;

    // The keep-alive would move the browser away from a page the batch waits for.
    const int keepAlive = flow_.controls.timerPeriod(Timer::keepAlive);
    flow_.controls.setTimerPeriod(Timer::keepAlive, 0);
    setBusy(true);

    RatingReport report;
    // Orders not marked done and still listed at the end are counted as not rated.
    std::vector<bool> done(orders.size(), false); // rated here or elsewhere, or unconfirmed
    const int total = static_cast<int>(orders.size());
    // Reset so the first order's page opens without the pause between orders.
    pagesOpened_ = 0;
    bool stoppedEarly = false;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        // A stop asked for between orders ends the batch before the next one starts; the rest
        // count as not rated.
        if (state.ratingBatch.stopRequested) {
            addReason(report, stoppedText);
            stoppedEarly = true;
            break;
        }
        // Shown before and after each order: with 3 orders the bar goes 0/3, 1/3, 1/3, 2/3 and so
        // on.
        flow_.controls.showProgress(static_cast<int>(i), total);
        const Step step = rateOne(orders[i], request.result, request.comment);
        switch (step.outcome) {
        case Outcome::rated:
            ++report.rated;
            done[i] = true;
            break;
        case Outcome::ratedElsewhere:
            ++report.ratedElsewhere;
            done[i] = true;
            break;
        case Outcome::skipped:
            addReason(report, step.reason);
            // Marked only while the row is still listed, as a skip may come after the row was
            // removed.
            if (OrderRows& rows = listOf(orders[i].list); rows.findOrder(orders[i].number) != -1)
                rows.setRatingSkipped(rows.findOrder(orders[i].number), true);
            break;
        case Outcome::unconfirmed:
            ++report.unconfirmed;
            done[i] = true;
            break;
        case Outcome::expired:
            addReason(report, step.reason);
            break;
        case Outcome::stopped:
            addReason(report, step.reason);
            // A stop after the form was sent leaves the order unconfirmed; one before it leaves
            // the order to the not-rated count.
            if (step.unconfirmed) {
                ++report.unconfirmed;
                done[i] = true;
            }
            break;
        case Outcome::held:
            addHeld(report, step.reason);
            done[i] = true;
            break;
        // The row left its list before its turn: neither counted nor marked done, and the
        // not-rated loop passes it over as unlisted.
        case Outcome::gone:
            break;
        }
        flow_.controls.showProgress(static_cast<int>(i) + 1, total);
        // Any stop ends the batch, but stopped is reported only when the seller asked; a barrier
        // or a silent form leaves it false.
        if (step.outcome == Outcome::stopped) {
            stoppedEarly = state.ratingBatch.stopRequested;
            break;
        }
    }
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (!done[i] && listOf(orders[i].list).findOrder(orders[i].number) != -1)
            ++report.notRated;
    // Reasons are shown only beside a not-rated count, so they go when every order they named was
    // settled or removed.
    if (report.notRated == 0)
        report.reasons.clear();

    state.ratingBatch.rated = report.rated;
    state.ratingBatch.stopped = stoppedEarly;
    // A total of 0 hides the progress bar.
    flow_.controls.showProgress(0, 0);
    flow_.controls.setStatusText(messagePart, ratingStatusText(report));
    setBusy(false);
    // Restores the saved period; a keep-alive that was stopped before the batch stays stopped.
    flow_.controls.setTimerPeriod(Timer::keepAlive, keepAlive);
}

// rateOrders is not touched here; the window decides it by the selection.
void RatingBatch::setBusy(bool busy) {
    // No run, and nothing else that moves the browser, while the batch has it.
    flow_.controls.setButtonEnabled(Button::bothUnrated, !busy);
    flow_.controls.setButtonEnabled(Button::buyerRated, !busy);
    flow_.controls.setButtonEnabled(Button::ratingManager, !busy);
}

RatingBatch::Step RatingBatch::rateOne(const RatingRequest::Order& order, RatingResult result,
                                       const std::string& comment) {
    OrderRows& rows = listOf(order.list);
    const int row = rows.findOrder(order.number);
    if (row == -1)
        return {Outcome::gone, {}};
    // Clears a skip mark from an earlier batch so the row shows only this batch's outcome.
    rows.setRatingSkipped(row, false);
    // Checked before any page is opened, so a held or vanished order costs no navigation.
    if (std::optional<Step> held = heldBack(order))
        return *held;

    // A page that failed, or showed no form at all, is asked for once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The pause comes before every page but the batch's first, the retry included.
        if (pagesOpened_ > 0)
            flow_.pump.delayProcessingEvents(pauseBetweenOrders);
        // The status still named the order before during the pause: a stop asked for then ends the
        // batch before this one, and one asked for while its page failed ends it before the retry.
        if (flow_.state.ratingBatch.stopRequested)
            return {Outcome::stopped, stoppedText};
        if (attempt == 0)
            flow_.controls.setStatusText(messagePart, "正在评价订单号" + order.number);
        const Page page = openRatingPage(order.number);
        if (!page.arrived)
            continue;
        const RatingPageAnswer answer = classifyRatingPage(page.address, page.html, page.loaded);
        switch (answer.kind) {
        case RatingPageAnswer::Kind::signIn:
            // Met before anything was sent, so the order is not left unconfirmed.
            return stoppedAt(Barrier::signIn, false);
        case RatingPageAnswer::Kind::verification:
            return stoppedAt(Barrier::verification, false);
        case RatingPageAnswer::Kind::alreadyRated:
            // Only the order's own page says it is rated.
            if (!isOrdersPage(order.number, page))
                return {Outcome::skipped, pageMismatchText};
            removeRow(order);
            return {Outcome::ratedElsewhere, {}};
        case RatingPageAnswer::Kind::failed:
            continue;
        case RatingPageAnswer::Kind::success:
        case RatingPageAnswer::Kind::refused:
            // A result page where the rating page was asked for: nothing of this order's was sent.
            return {Outcome::skipped, answer.kind == RatingPageAnswer::Kind::refused && !answer.title.empty()
                                          ? answer.title
                                          : std::string(refusedText)};
        // A form, or a page of unknown kind, goes on to the order check and the submission.
        case RatingPageAnswer::Kind::form:
        case RatingPageAnswer::Kind::unknown:
            break;
        }
        // A page the seller opened meanwhile, or one the marketplace sent instead, is never filled.
        if (!isOrdersPage(order.number, page))
            return {Outcome::skipped, pageMismatchText};
        // Events ran while the page loaded: the order, or what the seller said of it, may have
        // changed meanwhile.
        if (std::optional<Step> held = heldBack(order))
            return *held;
        // submit returns no step only when the script found no form, which sends the loop to its
        // second attempt.
        if (std::optional<Step> step = submit(order, result, comment))
            return *step;
    }
    return {Outcome::skipped, pageFailedText};
}

std::optional<RatingBatch::Step> RatingBatch::submit(const RatingRequest::Order& order, RatingResult result,
                                                     const std::string& comment) {
    RatingBatchState& batch = flow_.state.ratingBatch;
    // Kept before the script can press anything: a kill from here on finds the order unconfirmed.
    OrderRows& rows = listOf(order.list);
    const SubmittedRating rating{
        order.number, rows.cellText(rows.findOrder(order.number), buyerAccountColumn), result, comment, by_};
    // When the recorder refuses the record the batch stops before anything is sent.
    if (flow_.recorder != nullptr && !flow_.recorder->ratingSubmitting(rating))
        return Step{Outcome::stopped, notKeptText};
    batch.unconfirmed.insert(order.number);
    if (by_ == RatedBy::guard)
        flow_.state.guardTried.insert(order.number);
    markUnconfirmedRows(flow_.state, listOf(order.list));

    // Taken before the fill, so a page that loads while the batch waits for the script is still
    // found by awaitPage.
    const int seenBefore = batch.pagesSeen;
    const std::optional<FormFill> fill = fillForm(order.number, result, comment);
    // No answer within fillWaitLimit.
    if (!fill) {
        // The script may still press submit: the order stays unconfirmed and the seller looks.
        return Step{Outcome::stopped, formSilentText, true};
    }
    if (*fill != FormFill::submitted) {
        // The script answered that it changed nothing.
        settle(order, RatingOutcome::notTaken);
        // No form: settled as not taken, and the order gets its second attempt in rateOne.
        if (*fill == FormFill::noForm)
            return std::nullopt;
        if (*fill == FormFill::otherOrder)
            return Step{Outcome::skipped, pageMismatchText};
        return Step{Outcome::stopped, formUnrecognisedText};
    }

    // A page that loaded while the batch waited for the script counts, as pagesSeen moved past
    // seenBefore.
    const Page page = awaitPage(seenBefore);
    if (!page.arrived)
        return Step{Outcome::unconfirmed, {}};
    const RatingPageAnswer answer = classifySubmitAnswer(page.address, page.html, page.loaded);
    switch (answer.kind) {
    case RatingPageAnswer::Kind::success:
        settle(order, RatingOutcome::rated);
        removeRow(order);
        return Step{Outcome::rated, {}};
    case RatingPageAnswer::Kind::alreadyRated:
        settle(order, RatingOutcome::rated);
        removeRow(order);
        return Step{Outcome::ratedElsewhere, {}};
    case RatingPageAnswer::Kind::refused:
        // The marketplace's own title is kept as the reason where it gave one.
        settle(order, RatingOutcome::refused, answer.title);
        return Step{Outcome::skipped, answer.title.empty() ? refusedText : answer.title};
    case RatingPageAnswer::Kind::signIn:
        // Met after the form was sent, so the order stays unconfirmed.
        return stoppedAt(Barrier::signIn, true);
    case RatingPageAnswer::Kind::verification:
        return stoppedAt(Barrier::verification, true);
    case RatingPageAnswer::Kind::failed:
    case RatingPageAnswer::Kind::form:
    case RatingPageAnswer::Kind::unknown:
        break;
    }
    // Neither the success page nor the marketplace's refusal: the rating may have gone through.
    return Step{Outcome::unconfirmed, {}};
}

std::optional<RatingBatch::Step> RatingBatch::heldBack(const RatingRequest::Order& order) const {
    const FlowState& state = flow_.state;
    const OrderRows& rows = order.list == ListId::bothUnrated ? bothUnratedList_ : buyerRatedList_;
    const int row = rows.findOrder(order.number);
    const DateTime now = flow_.now();
    SubmitCheck check;
    check.listed = row != -1;
    check.unconfirmed = state.ratingBatch.unconfirmed.count(order.number) != 0;
    if (row != -1) {
        const DateTime deal = parseDateTime(rows.cellText(row, dealTimeColumn));
        // The figure comes from the deal time cell when it parses to something other than
        // minDateTime; otherwise the row's stored days-left figure is used.
        check.daysLeft = compareDateTime(deal, minDateTime) != 0 ? std::optional(daysLeftFigure(deal, now))
                                                                 : rows.daysLeft(row);
    }
    if (by_ == RatedBy::guard) {
        // Read anew on every check, so a change to the guard settings during the batch counts;
        // with no callback the default settings apply.
        const GuardSettings settings = guardNow_ ? guardNow_() : GuardSettings{};
        SubmitCheck::Guard guard;
        guard.on = settings.on;
        guard.hours = settings.hours;
        guard.excluded = state.excluded.count(order.number) != 0;
        if (const auto read = state.dealTimeReadAt.find(order.number); read != state.dealTimeReadAt.end())
            guard.dealTimeReadAt = marketTimeOfEpochSeconds(read->second);
        check.guard = guard;
    }
    // Gone, unconfirmed and expired holds apply to any batch; the guard holds only come when
    // check.guard was set above.
    switch (const Hold hold = checkBeforeSubmit(check, now)) {
    case Hold::none:
        return std::nullopt;
    case Hold::gone:
        return Step{Outcome::gone, {}};
    case Hold::unconfirmed:
        // Its earlier submission may have been taken: only a page read settles it, never a second post.
        return Step{Outcome::unconfirmed, {}};
    case Hold::expired:
        // Past its window the marketplace only refuses it.
        return Step{Outcome::expired, holdText(hold)};
    case Hold::guardOff:
        return Step{Outcome::stopped, holdText(hold)};
    case Hold::excluded:
    case Hold::notDue:
    case Hold::stale:
        return Step{Outcome::held, holdText(hold)};
    }
    return std::nullopt;
}

// Both sources must name the order where present, and at least one must be present: an address
// naming it with no form field gives true, a page naming neither gives false.
bool RatingBatch::isOrdersPage(const std::string& order, const Page& page) {
    const std::optional<std::string> byAddress = ratingPageOrder(page.address);
    const std::optional<std::string> byForm = ratingFormOrder(page.html);
    if (byAddress && !sameOrder(*byAddress, order))
        return false;
    if (byForm && !sameOrder(*byForm, order))
        return false;
    return byAddress || byForm;
}

// The advice becomes the step's reason, and so the batch's status text.
RatingBatch::Step RatingBatch::stoppedAt(Barrier barrier, bool unconfirmed) {
    // Kept for whoever started the batch and must wait for the seller to be through.
    flow_.state.ratingBatch.barrier = barrier;
    return {Outcome::stopped, barrierAdvice(barrier), unconfirmed};
}

// The list is marked again at once so the row's unconfirmed flag drops while the batch goes on.
void RatingBatch::settle(const RatingRequest::Order& order, RatingOutcome outcome,
                         const std::string& reason) {
    flow_.state.ratingBatch.unconfirmed.erase(order.number);
    markUnconfirmedRows(flow_.state, listOf(order.list));
    if (flow_.recorder != nullptr)
        flow_.recorder->ratingSettled(order.number, outcome, reason);
}

// The count is taken before navigating, so even a page that loads at once is seen as new.
RatingBatch::Page RatingBatch::openRatingPage(const std::string& number) {
    const int seenBefore = flow_.state.ratingBatch.pagesSeen;
    ++pagesOpened_;
    flow_.browser.navigate(ratingPageLink(number));
    return awaitPage(seenBefore);
}

// pagesSeen rises in PageFlow::noteBatchPage; waits in steps of waitStep up to pageWaitLimit. When
// more than one page came, only the last one's address, html and load result are returned.
RatingBatch::Page RatingBatch::awaitPage(int seenBefore) {
    const RatingBatchState& batch = flow_.state.ratingBatch;
    int waited = 0;
    while (batch.pagesSeen == seenBefore && waited < pageWaitLimit) {
        flow_.pump.delayProcessingEvents(waitStep);
        waited += waitStep;
    }
    if (batch.pagesSeen == seenBefore)
        return {};
    return {true, batch.pageAddress, batch.pageHtml, batch.pageLoaded};
}

// Returns no value when the script gave no answer within fillWaitLimit.
std::optional<FormFill> RatingBatch::fillForm(const std::string& order, RatingResult result,
                                              const std::string& comment) {
    // Shared with the callback, which may come after the batch has given up on it.
    auto answer = std::make_shared<std::optional<FormFill>>();
    // The lambda holds its own share of answer, so a late callback writes into storage that still
    // exists after fillForm returned.
    flow_.browser.fillRatingForm(order, result, comment, [answer](FormFill fill) { *answer = fill; });
    int waited = 0;
    while (!answer->has_value() && waited < fillWaitLimit) {
        flow_.pump.delayProcessingEvents(waitStep);
        waited += waitStep;
    }
    return *answer;
}

// The row is looked up again by its number, as rows may have moved since the batch began.
void RatingBatch::removeRow(const RatingRequest::Order& order) {
    OrderRows& rows = listOf(order.list);
    rows.deleteRow(rows.findOrder(order.number));
    // Kept between starts too, or the row would come back until the next complete run.
    if (flow_.recorder != nullptr)
        flow_.recorder->orderRated(rows, order.number);
}

} // namespace quelbrin
