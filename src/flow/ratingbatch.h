// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rating many orders in a row: each order's rating page opened in the main browser, its form
// filled in and submitted by the page script, and the row taken off its list only when the
// marketplace's result page confirms the rating. No order is submitted twice: before its form is
// submitted the order is kept as "submitting", and it stays unconfirmed (待确认) until the
// marketplace's answer, or a page read since, settles it.
#include "flow/flowcontext.h"
#include "flow/handlers.h"
#include "flow/submitcheck.h"

#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

class OrderRows;

inline constexpr const char* formUnrecognisedText = "评价页面无法识别，请手动评价";
// A page that is not the order's own rating page, or a form that names another order.
inline constexpr const char* pageMismatchText = "评价页面与订单不符，未提交";

// How a batch ended, for the one status text that sums it up.
struct RatingReport {
    int rated = 0;
    int ratedElsewhere = 0; // the marketplace said the order was rated already
    int notRated = 0;       // still listed at the end
    // Why orders were left unrated, each once, in the order they came up.
    std::vector<std::string> reasons;
    int unconfirmed = 0; // submitted (now or before) with no answer that settles them
    // Orders held back by the check before their form, by what held them, in the order they came up.
    std::vector<std::pair<std::string, int>> held{};
};
// 已评N单[，M单已在别处评价][，U单评价结果未确认][，H单<held>，未评…][，K单未评：why]
std::string ratingStatusText(const RatingReport& report);

// Puts the 待确认 mark on exactly the rows of list whose orders are unconfirmed.
void markUnconfirmedRows(const FlowState& state, OrderRows& list);
// Puts the 不自动评价 mark on exactly the rows of list whose orders the seller excluded.
void markExcludedRows(const FlowState& state, OrderRows& list);

class RatingBatch {
public:
    // How long a page may take, and the step the batch waits in: short, so an order costs little
    // more than its pages and the pause.
    static constexpr int pageWaitLimit = 30000;
    static constexpr int waitStep = 20;
    // How long the form script may take to answer.
    static constexpr int fillWaitLimit = 10000;
    // The marketplace's pace, as in the collection runs: between one page asked for and the next.
    static constexpr int pauseBetweenOrders = 1000;

    RatingBatch(FlowContext& flow, OrderRows& bothUnratedList, OrderRows& buyerRatedList);

    // Returns when the batch is over. Refused (returns at once) without an identity, during a
    // collection run or during another batch.
    void run(const RatingRequest& request);

private:
    enum class Outcome { rated, ratedElsewhere, skipped, expired, unconfirmed, stopped, gone, held };
    struct Step {
        Outcome outcome = Outcome::gone;
        std::string reason;       // for skipped and stopped
        bool unconfirmed = false; // stopped with this order's result unknown
    };
    struct Page {
        bool arrived = false;
        std::string address;
        std::string html;
        bool loaded = false;
    };

    Step rateOne(const RatingRequest::Order& order, RatingResult result, const std::string& comment);
    // What keeps order from its form now, if anything: asked before its page and again just
    // before its form is submitted.
    std::optional<Step> heldBack(const RatingRequest::Order& order) const;
    // The page is order's own rating page, by the order its address or its form names.
    static bool isOrdersPage(const std::string& order, const Page& page);
    // Submits the form of the page now shown and reads the page that answers it; nothing when the
    // script found no form at all, which counts as a failed load.
    std::optional<Step> submit(const RatingRequest::Order& order, RatingResult result,
                               const std::string& comment);
    Page openRatingPage(const std::string& number);
    // The first page loaded after seenBefore, or none within the limit.
    Page awaitPage(int seenBefore);
    // The form script's answer; none when it did not come in time, and then nobody knows whether
    // the form was submitted.
    std::optional<FormFill> fillForm(const std::string& order, RatingResult result,
                                     const std::string& comment);
    Step stoppedAt(Barrier barrier, bool unconfirmed);
    void settle(const RatingRequest::Order& order, RatingOutcome outcome, const std::string& reason = {});
    void removeRow(const RatingRequest::Order& order);
    OrderRows& listOf(ListId list);
    void setBusy(bool busy);

    FlowContext& flow_;
    OrderRows& bothUnratedList_;
    OrderRows& buyerRatedList_;
    // Rating pages asked for so far; each after the first comes after a pause.
    int pagesOpened_ = 0;
    // Who the running batch rates for, as the record of ratings keeps it.
    RatedBy by_ = RatedBy::batch;
    // The guard's settings now, for the guard's batch.
    std::function<GuardSettings()> guardNow_;
};

} // namespace quelbrin
