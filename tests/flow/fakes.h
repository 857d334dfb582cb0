// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stand-ins for the window, the browser, the event loop and the network, driven in virtual time.
#include "datetime/datetime.h"
#include "flow/flowcontext.h"
#include "flow/flowstate.h"
#include "flow/handlers.h"
#include "flow/listrecorder.h"
#include "flow/pageflow.h"
#include "flow/ports.h"
#include "orders/ordertable.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quelbrin::testing {

// Events queued at virtual times; delayProcessingEvents moves the clock and runs what falls due.
class FakePump : public EventPump {
public:
    void at(int ms, std::function<void()> event) { due_.emplace(ms, std::move(event)); }
    void after(int ms, std::function<void()> event) { at(now_ + ms, std::move(event)); }
    int now() const { return now_; }
    const std::vector<int>& delays() const { return delays_; }
    int processCalls() const { return processCalls_; }

    void processEvents() override {
        ++processCalls_;
        while (!due_.empty() && due_.begin()->first <= now_)
            runFirst();
    }
    void delayProcessingEvents(int milliseconds) override {
        if (milliseconds <= 0)
            return;
        delays_.push_back(milliseconds);
        const int end = now_ + milliseconds;
        while (!due_.empty() && due_.begin()->first <= end) {
            now_ = std::max(now_, due_.begin()->first);
            runFirst();
        }
        now_ = std::max(now_, end);
    }

private:
    void runFirst() {
        auto event = std::move(due_.begin()->second);
        due_.erase(due_.begin());
        event();
    }

    std::multimap<int, std::function<void()>> due_;
    std::vector<int> delays_;
    int now_ = 0;
    int processCalls_ = 0;
};

struct Post {
    std::string address;
    std::string body;
    std::string header;
};

class FakeBrowser : public BrowserPort {
public:
    FlowHandlers* handlers = nullptr;
    std::vector<std::string> navigations;
    std::vector<Post> posts;
    bool acceptPosts = true;
    std::function<void(const Post&)> onPost;            // lets a test answer a post with a page later
    std::function<void(const std::string&)> onNavigate; // lets a test answer a navigation later

    // A completed load of address showing html, as the browser reports it; loaded false for a
    // failed load or an error status.
    void load(std::string address, std::string html, bool loaded = true) {
        address_ = std::move(address);
        html_ = std::move(html);
        loaded_ = loaded;
        handlers->onPageLoaded();
    }

    void navigate(const std::string& address) override {
        navigations.push_back(address);
        if (onNavigate)
            onNavigate(address);
    }
    bool navigateWithPost(const std::string& address, const Bytes& body,
                          const std::string& headerText) override {
        posts.push_back({address, std::string(body.begin(), body.end()), headerText});
        if (onPost)
            onPost(posts.back());
        return acceptPosts;
    }
    std::string currentAddress() const override { return address_; }
    std::string pageHtml() const override { return html_; }
    bool pageLoadSucceeded() const override { return loaded_; }
    // What the next pages say their form was sent with.
    std::optional<SentRating> sent;
    std::optional<SentRating> sentRating() const override { return sent; }

    // The rating forms filled in: the result and comment of each call, in order, and the order each
    // was asked for.
    std::vector<std::pair<RatingResult, std::string>> fills;
    std::vector<std::string> fillOrders;
    // Answers a fill; without it the page holds no form the script knows.
    std::function<void(RatingResult, const std::string&, std::function<void(FormFill)>)> onFill;
    void fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                        std::function<void(FormFill)> done) override {
        fills.emplace_back(result, comment);
        fillOrders.push_back(order);
        if (onFill)
            onFill(result, comment, std::move(done));
        else
            done(FormFill::unrecognised);
    }

private:
    std::string address_;
    std::string html_;
    bool loaded_ = true;
};

class FakeControls : public ControlsPort {
public:
    std::vector<std::string> statusTexts;
    std::string caption = "Quelbrin";
    std::vector<Button> enabledInOrder;
    Bytes picture;
    bool pictureSet = false;
    std::vector<std::pair<Timer, int>> timerWrites;
    std::map<Timer, int> periods{{Timer::keepAlive, 0}, {Timer::daysLeft, 0}};
    bool clipboardWorks = true;
    std::string clipboard;
    std::vector<std::pair<std::string, std::string>> messages; // title, text
    std::vector<std::string> summaries;
    std::vector<std::pair<int, int>> progress; // done, total

    std::string lastStatus() const { return statusTexts.empty() ? std::string() : statusTexts.back(); }

    void setStatusText(int part, const std::string& text) override {
        if (part == messagePart)
            statusTexts.push_back(text);
    }
    void setWindowCaption(const std::string& text) override { caption = text; }
    std::map<Button, bool> buttonEnabled; // the latest state of each button set
    void setButtonEnabled(Button button, bool enabled) override {
        if (enabled)
            enabledInOrder.push_back(button);
        buttonEnabled[button] = enabled;
    }
    void setPictureBytes(const Bytes& bytes) override {
        picture = bytes;
        pictureSet = true;
    }
    void setTimerPeriod(Timer timer, int milliseconds) override {
        timerWrites.emplace_back(timer, milliseconds);
        periods[timer] = std::max(milliseconds, 0);
    }
    int timerPeriod(Timer timer) const override { return periods.at(timer); }
    bool copyToClipboard(const std::string& text) override {
        if (clipboardWorks)
            clipboard = text;
        return clipboardWorks;
    }
    void showListSummary(const std::string& text) override { summaries.push_back(text); }
    void showProgress(int done, int total) override { progress.emplace_back(done, total); }
    void showMessage(const std::string& title, const std::string& text) override {
        messages.emplace_back(title, text);
    }
    std::vector<std::pair<std::string, std::string>> announcements; // title, text
    void announce(const std::string& title, const std::string& text) override {
        announcements.emplace_back(title, text);
    }
};

class FakePages : public PageSource {
public:
    std::map<std::string, std::string> pages; // address -> body, answered with status 200
    std::vector<std::string> fetched;
    std::vector<std::string> read;
    std::function<void(const std::string&)> whileFetching; // events that run inside the fetch's wait
    // Answers of its own for an address, used before pages; consumed one per read.
    std::map<std::string, std::vector<PageReply>> replies;

    PageReply fetchPage(const std::string& url) override {
        fetched.push_back(url);
        if (whileFetching)
            whileFetching(url);
        return answer(url);
    }
    PageReply fetchPicture(const std::string& url) override { return fetchPage(url); }
    PageReply readPage(const std::string& url) override {
        read.push_back(url);
        return answer(url);
    }

private:
    PageReply answer(const std::string& url) {
        if (auto queued = replies.find(url); queued != replies.end() && !queued->second.empty()) {
            PageReply reply = queued->second.front();
            queued->second.erase(queued->second.begin());
            return reply;
        }
        const auto found = pages.find(url);
        if (found == pages.end())
            return {Bytes(), 0, url};
        return {Bytes(found->second.begin(), found->second.end()), 200, url};
    }
};

// A list with a selection, as the list widget has one: it stays on its order whatever moves.
class SelectableRows : public OrderRowTable {
public:
    int selectedRow() const override { return selected_.empty() ? -1 : findOrder(selected_); }
    void setSelectedRow(int row) { selected_ = cellText(row, orderNumberColumn); }

private:
    std::string selected_;
};

// The whole flow over fakes, with the clock standing at a fixed moment.
struct Rig {
    FakePump pump;
    FakeBrowser browser;
    FakeControls controls;
    FakePages pages;
    FlowState state;
    SelectableRows bothList;
    SelectableRows buyerList;
    DateTime now = makeDateTime(2024, 5, 20, 12, 0, 0);
    ListRecorder* recorder = nullptr;
    PageFlow flow{FlowContext{browser, controls, pump, pages, state, [this] { return now; }, recorder},
                  bothList, buyerList};

    // recorder, when given, is told of every change to the lists.
    explicit Rig(ListRecorder* listRecorder = nullptr) : recorder(listRecorder) { browser.handlers = &flow; }
    OrderRowTable& list(ListId id) { return id == ListId::bothUnrated ? bothList : buyerList; }
};

// Page texts as the marketplace serves them.
inline std::string resultPage(const std::vector<std::pair<std::string, std::string>>& orders) {
    std::string html = "<html><body><div class=\"head\"></div><!--begin 订单块list begin -->";
    for (const auto& [order, nick] : orders)
        html += "<tr data-orderid=\"" + order + "\"><td><a data-nick=\"" + nick + "\">" + nick +
                "</a></td></tr>\n";
    return html + "<!--end 订单块list end --></body></html>";
}

inline std::string detailPage(const std::string& dealTime) {
    return "<html><body><span class=\"label\">成交时间</span><span class=\"confirm-time\">" + dealTime +
           "</span></body></html>";
}

inline std::string accountPage(const std::string& avatarSource, const std::string& nick,
                               const std::string& id) {
    return "<html><!-- end vmcommon/mytaobao -->\r\n\n<div class=\"avatar\"><img src=\"" + avatarSource +
           "\"></div><input type=\"hidden\" value=\"" + nick + "\"><input type=\"hidden\" value=\"" + id +
           "\"></html>";
}

inline std::string titledPage(const std::string& title) {
    return "<html><head><TITLE>" + title + "</TITLE></head><body></body></html>";
}

} // namespace quelbrin::testing
