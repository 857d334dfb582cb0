// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/collectionrun.h"

#include "fetch/decode.h"
#include "flow/lastday.h"
#include "flow/summaries.h"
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

// What to do about a barrier before collecting again.
std::string adviceBeforeCollecting(Barrier barrier) {
    return barrierAdvice(barrier) + "后再取";
}

std::string count(int n) {
    return std::to_string(n) + "单";
}

} // namespace

void readOrderListPage(FlowContext& flow, OrderRows& list) {
    const std::string html = flow.browser.pageHtml();
    const QueryAnswer answer =
        classifyQueryAnswer(flow.browser.currentAddress(), html, flow.browser.pageLoadSucceeded());
    const std::size_t listedBefore = flow.state.listedByRun.size();
    if (answer == QueryAnswer::result &&
        mergeOrderListPage(
            html, list, [&flow] { flow.pump.processEvents(); }, &flow.state.listedByRun))
        flow.state.lastPageReached = 1;
    if (answer == QueryAnswer::result && flow.recorder != nullptr)
        flow.recorder->pageMerged(list,
                                  {flow.state.listedByRun.begin() + static_cast<std::ptrdiff_t>(listedBefore),
                                   flow.state.listedByRun.end()});
    flow.state.lastQueryAnswer = answer;
    ++flow.state.resultPagesRead;
}

std::string pageFailedText(int page) {
    return "第" + std::to_string(page) + "页订单号获取失败";
}

std::string runStatusText(const RunReport& report) {
    const std::string unread = report.unread > 0 ? "，" + count(report.unread) + "成交时间未取到" : "";
    const std::string noDeal = report.noDealTime > 0 ? "，" + count(report.noDealTime) + "无成交时间" : "";
    const std::string barrier = report.detailBarrier == Barrier::none
                                    ? std::string()
                                    : "：" + adviceBeforeCollecting(report.detailBarrier);
    const std::string page = "第" + std::to_string(report.stoppedAtPage) + "页";
    switch (report.pages) {
    case RunReport::Pages::complete:
        if (report.unread == 0)
            return "全部未评价订单获取完毕，共" + count(report.listed) + noDeal;
        return "已取" + count(report.listed) + unread + noDeal + barrier;
    case RunReport::Pages::failed:
        return pageFailedText(report.stoppedAtPage) + "，已取" + count(report.listed) + unread + noDeal +
               barrier;
    case RunReport::Pages::signIn:
        return "已取" + count(report.listed) + "，" + page + "起未取到：" +
               adviceBeforeCollecting(Barrier::signIn);
    case RunReport::Pages::verification:
        return "已取" + count(report.listed) + "，" + page + "起未取到：" +
               adviceBeforeCollecting(Barrier::verification);
    }
    return {};
}

CollectionRun::CollectionRun(FlowContext& flow, QueryKind kind, OrderRows& list)
    : flow_(flow), kind_(kind), list_(list) {}

bool CollectionRun::run() {
    FlowState& state = flow_.state;
    // Runs share the pending flags and lastPageReached, so one inside another would cut it short.
    // A run belongs to one seller: none starts while an identity is being picked up.
    if (state.collectionRunning || state.pickingUpIdentity)
        return false;
    const RunningMark mark(state.collectionRunning);
    seller_ = state.sellerId;
    state.queryBrowser = &flow_.browser;

    state.lastPageReached = 0;
    state.listedByRun.clear();
    flow_.controls.setTimerPeriod(Timer::keepAlive, 0);
    flow_.controls.setTimerPeriod(Timer::daysLeft, 0);
    RunReport report;
    collectPages(report);
    if (report.pages == RunReport::Pages::complete) {
        dropUnlisted();
        if (flow_.recorder != nullptr)
            flow_.recorder->runComplete(list_, state.listedByRun);
    }
    readDealTimes(report);
    finish(report);
    state.queryBrowser = nullptr;
    if (flow_.recorder != nullptr)
        flow_.recorder->runEnded();
    return report.pages == RunReport::Pages::complete;
}

void CollectionRun::collectPages(RunReport& report) {
    FlowState& state = flow_.state;
    int page = 0;
    while (state.lastPageReached == 0) {
        ++page;
        QueryAnswer answer = QueryAnswer::failed;
        for (int attempt = 0; attempt <= pageRetries && answer == QueryAnswer::failed; ++attempt) {
            if (attempt > 0)
                flow_.pump.delayProcessingEvents(afterPostDelay);
            flow_.controls.setStatusText(messagePart, (attempt == 0 ? "正在获取第" : "正在重新获取第") +
                                                          std::to_string(page) + "页订单号");
            const int readBefore = state.resultPagesRead;
            answer = postQueryPage(page) ? awaitResultPage(readBefore) : QueryAnswer::failed;
            // A page that comes after all must not be taken for the next post's answer.
            pendingFlag(state, kind_) = 0;
        }
        if (answer != QueryAnswer::result) {
            report.pages = answer == QueryAnswer::signIn         ? RunReport::Pages::signIn
                           : answer == QueryAnswer::verification ? RunReport::Pages::verification
                                                                 : RunReport::Pages::failed;
            report.stoppedAtPage = page;
            if (report.pages == RunReport::Pages::failed)
                flow_.controls.setStatusText(messagePart, pageFailedText(page));
            return;
        }
    }
}

bool CollectionRun::postQueryPage(int page) {
    // The seller the run started for, whatever identity was picked up since.
    const std::string query = soldOrdersQuery(kind_, page, seller_);
    const Bytes body(query.begin(), query.end());
    const bool accepted =
        flow_.browser.navigateWithPost(queryAddress(kind_), body, std::string(queryHeaderText));
    // Set after the navigation has started and before any event of the new page is dispatched.
    flow_.state.lastPageReached = 0;
    pendingFlag(flow_.state, kind_) = 1;
    return accepted;
}

QueryAnswer CollectionRun::awaitResultPage(int readBefore) {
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
    return flow_.state.resultPagesRead != readBefore ? flow_.state.lastQueryAnswer : QueryAnswer::failed;
}

void CollectionRun::readDealTimes(RunReport& report) {
    // Deal times never change: only orders without one are read. The orders are taken as they stand
    // now, so a sort or a rating meanwhile can neither skip an order nor visit one twice.
    std::vector<Pending> pending;
    for (int r = 0; r < list_.rowCount(); ++r)
        if (list_.cellText(r, dealTimeColumn).empty())
            pending.push_back({list_.cellText(r, orderNumberColumn), r + 1});

    // After a sign-in or check page every read would fail the same way.
    if (report.pages == RunReport::Pages::signIn || report.pages == RunReport::Pages::verification) {
        markUnread(pending, 0, report);
        return;
    }
    // Reads that failed get one more try at the end, at the same pace.
    std::vector<Pending> failed;
    if (readEach(pending, failed, report) && !failed.empty()) {
        std::vector<Pending> failedAgain;
        readEach(failed, failedAgain, report);
        failed = std::move(failedAgain);
    }
    markUnread(failed, 0, report);
}

bool CollectionRun::readEach(const std::vector<Pending>& items, std::vector<Pending>& failed,
                             RunReport& report) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        flow_.controls.showProgress(static_cast<int>(i), static_cast<int>(items.size()));
        const DetailAnswer answer = readDealTime(items[i], report);
        if (answer == DetailAnswer::signIn || answer == DetailAnswer::verification) {
            report.detailBarrier = answer == DetailAnswer::signIn ? Barrier::signIn : Barrier::verification;
            markUnread(items, i, report);
            return false;
        }
        if (answer == DetailAnswer::failed)
            failed.push_back(items[i]);
    }
    return true;
}

DetailAnswer CollectionRun::readDealTime(const Pending& item, RunReport& report) {
    const bool bothUnrated = kind_ == QueryKind::bothUnrated;
    if (list_.findOrder(item.order) == -1)
        return DetailAnswer::dealTime; // rated and removed meanwhile: nothing left to read
    flow_.controls.setStatusText(messagePart, "正在获取订单号" + item.order + "的成交时间");
    const std::string address = orderDetailAddress(kind_, item.rowNumber, item.order);
    const PageReply reply = bothUnrated ? flow_.pages.fetchPage(address) : flow_.pages.readPage(address);
    const std::string text = utf8ToLocalText(reply.body);
    if (bothUnrated)
        flow_.pump.processEvents();
    const DetailAnswer answer = classifyDetailAnswer(reply.address, reply.status, text);
    // Written to the row that holds this order now, if any.
    const int row = list_.findOrder(item.order);
    if (row != -1 && (answer == DetailAnswer::dealTime || answer == DetailAnswer::noDealTime)) {
        list_.setDealTimeUnread(row, false);
        if (const std::optional<std::string> deal = quelbrin::readDealTime(text)) {
            list_.setCellText(row, dealTimeColumn, *deal);
            if (flow_.recorder != nullptr)
                flow_.recorder->dealTimeRead(list_, item.order, *deal);
            writeDaysLeft(list_, row, flow_.now());
        } else {
            ++report.noDealTime;
        }
    }
    if (bothUnrated)
        flow_.pump.delayProcessingEvents(pauseAfterOrder);
    return answer;
}

void CollectionRun::markUnread(const std::vector<Pending>& items, std::size_t from, RunReport& report) {
    for (std::size_t i = from; i < items.size(); ++i) {
        const int row = list_.findOrder(items[i].order);
        if (row == -1)
            continue;
        list_.setDealTimeUnread(row, true);
        ++report.unread;
    }
}

void CollectionRun::dropUnlisted() {
    // Rated elsewhere, or gone from the marketplace's list for another reason: every page was read,
    // so an order it did not list no longer waits for a rating.
    // Orders are matched as the list matches them.
    std::vector<bool> listed(static_cast<std::size_t>(list_.rowCount()), false);
    for (const std::string& order : flow_.state.listedByRun)
        if (const int row = list_.findOrder(order); row != -1)
            listed[static_cast<std::size_t>(row)] = true;
    for (int row = list_.rowCount() - 1; row >= 0; --row)
        if (!listed[static_cast<std::size_t>(row)])
            list_.deleteRow(row);
}

void CollectionRun::finish(RunReport& report) {
    flow_.controls.showProgress(0, 0);
    report.listed = list_.rowCount();
    flow_.controls.setStatusText(messagePart, runStatusText(report));
    if (kind_ == QueryKind::bothUnrated)
        flow_.pump.processEvents();
    sortByDealTime(list_, dealTimeColumn);
    // Rows kept from earlier runs were not read again; their days left move on all the same.
    refreshDaysLeft(list_, flow_.now());
    noteLastDayBaseline(flow_.state, list_, flow_.now());
    // A run that met no sign-in page proves the sign-in good.
    flow_.state.lastRunBarrier = report.pages == RunReport::Pages::signIn         ? Barrier::signIn
                                 : report.pages == RunReport::Pages::verification ? Barrier::verification
                                                                                  : report.detailBarrier;
    flow_.state.signInLapsed = flow_.state.lastRunBarrier != Barrier::none;
    flow_.state.lastRunWhole = report.pages == RunReport::Pages::complete && report.unread == 0;
    flow_.controls.setTimerPeriod(Timer::daysLeft, daysLeftPeriod);
    flow_.controls.setTimerPeriod(Timer::keepAlive, keepAlivePeriod);
    if (report.detailBarrier != Barrier::none) {
        // A detail read outside the browser met the barrier, so the browser still shows a result
        // page. The account page brings the marketplace's sign-in page or check to the seller, and
        // once they are through it the identity is read again, as after the first sign-in.
        flow_.browser.navigate(accountPageAddress());
    } else if (report.pages == RunReport::Pages::failed && !pageShowsText(flow_.browser.pageHtml())) {
        // The marketplace's own error page stays; an empty or cut-off answer left a blank area.
        flow_.browser.navigate(startAddress());
    }
}

} // namespace quelbrin
