#include "flow/collectionrun.h"

#include "fetch/decode.h"
#include "market/orderlistpage.h"
#include "market/readers.h"
#include "orders/daysleft.h"
#include "orders/ordering.h"
#include "orders/orderrows.h"

#include <optional>
#include <vector>

namespace quelbrin {

namespace {

int& pendingFlag(FlowState& state, QueryKind kind) {
    return kind == QueryKind::bothUnrated ? state.bothUnratedPending : state.buyerRatedPending;
}

// Clears the running mark however the run ends.
class RunningMark {
public:
    explicit RunningMark(bool& running) : running_(running) { running_ = true; }
    ~RunningMark() { running_ = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& running_;
};

} // namespace

void readOrderListPage(FlowContext& flow, OrderRows& list) {
    const std::string html = flow.browser.pageHtml();
    if (mergeOrderListPage(html, list, [&flow] { flow.pump.processEvents(); }))
        flow.state.lastPageReached = 1;
    ++flow.state.resultPagesRead;
}

std::string pageFailedText(int page) {
    return "第" + std::to_string(page) + "页订单号获取失败";
}

CollectionRun::CollectionRun(FlowContext& flow, QueryKind kind, OrderRows& list)
    : flow_(flow), kind_(kind), list_(list) {}

void CollectionRun::run() {
    FlowState& state = flow_.state;
    // Runs share the pending flags and lastPageReached, so one inside another would cut it short.
    if (state.collectionRunning)
        return;
    const RunningMark mark(state.collectionRunning);

    state.lastPageReached = 0;
    flow_.controls.setTimerPeriod(Timer::keepAlive, 0);
    flow_.controls.setTimerPeriod(Timer::daysLeft, 0);
    const int failedPage = collectPages();
    readDealTimes();
    finish(failedPage);
}

int CollectionRun::collectPages() {
    FlowState& state = flow_.state;
    int page = 0;
    while (state.lastPageReached == 0) {
        ++page;
        flow_.controls.setStatusText(messagePart, "正在获取第" + std::to_string(page) + "页订单号");
        const int readBefore = state.resultPagesRead;
        if (!postQueryPage(page) || !awaitResultPage(readBefore)) {
            // A page that comes after all must not be taken for another run's answer.
            pendingFlag(state, kind_) = 0;
            flow_.controls.setStatusText(messagePart, pageFailedText(page));
            return page;
        }
    }
    return 0;
}

bool CollectionRun::postQueryPage(int page) {
    const std::string query = soldOrdersQuery(kind_, page, flow_.state.sellerId);
    const Bytes body(query.begin(), query.end());
    const bool accepted =
        flow_.browser.navigateWithPost(queryAddress(kind_), body, std::string(queryHeaderText));
    // Set after the navigation has started and before any event of the new page is dispatched.
    flow_.state.lastPageReached = 0;
    pendingFlag(flow_.state, kind_) = 1;
    return accepted;
}

bool CollectionRun::awaitResultPage(int readBefore) {
    if (kind_ == QueryKind::bothUnrated) {
        flow_.pump.delayProcessingEvents(afterPostDelay);
        flow_.pump.processEvents();
    } else {
        flow_.pump.processEvents();
        flow_.pump.delayProcessingEvents(afterPostDelay);
    }
    // A slow page is waited for rather than replaced by the next post.
    int waited = afterPostDelay;
    while (flow_.state.resultPagesRead == readBefore && waited < pageWaitLimit) {
        flow_.pump.delayProcessingEvents(pageWaitStep);
        waited += pageWaitStep;
    }
    return flow_.state.resultPagesRead != readBefore;
}

void CollectionRun::readDealTimes() {
    const bool bothUnrated = kind_ == QueryKind::bothUnrated;
    // The orders as they stand now: a sort or a rating while details are read must neither skip an
    // order nor visit one twice.
    std::vector<std::string> orders;
    const int n = list_.rowCount();
    orders.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        orders.push_back(list_.cellText(r, orderNumberColumn));

    for (int j = 1; j <= n; ++j) {
        const std::string& order = orders[static_cast<std::size_t>(j - 1)];
        if (list_.findOrder(order) == -1)
            continue; // rated and removed meanwhile
        flow_.controls.setStatusText(messagePart, "正在获取订单号" + order + "的成交时间");
        const std::string address = orderDetailAddress(kind_, j, order);
        const Bytes bytes = bothUnrated ? flow_.pages.fetchPage(address) : flow_.pages.readPage(address);
        const std::string text = utf8ToLocalText(bytes);
        if (bothUnrated)
            flow_.pump.processEvents();
        if (const std::optional<std::string> deal = readDealTime(text)) {
            // Written to the row that holds this order now, if any.
            const int row = list_.findOrder(order);
            if (row != -1) {
                list_.setCellText(row, dealTimeColumn, *deal);
                list_.setCellText(row, daysLeftColumn, formatDaysLeft(parseDateTime(*deal), flow_.now()));
            }
        }
        if (bothUnrated)
            flow_.pump.delayProcessingEvents(pauseAfterOrder);
    }
}

void CollectionRun::finish(int failedPage) {
    flow_.controls.setStatusText(messagePart, failedPage == 0 ? std::string("全部未评价订单获取完毕")
                                                              : pageFailedText(failedPage));
    if (kind_ == QueryKind::bothUnrated)
        flow_.pump.processEvents();
    sortByDealTime(list_, dealTimeColumn);
    flow_.controls.setTimerPeriod(Timer::daysLeft, daysLeftPeriod);
    flow_.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);
}

} // namespace quelbrin
