// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the page flow needs of the platform: small ports so the flow runs against fakes in tests
// and against the real window, browser and network in the program.
#include "fetch/bytes.h"

#include <functional>
#include <optional>
#include <string>

namespace quelbrin {

class OrderRows;

// What the seller gives the buyer on the rating form.
enum class RatingResult { good, neutral, bad };
// What the form script made of the page: it submitted the form, or found no rating form at all,
// or found form controls it cannot tell apart for certain, or found the form of another order.
enum class FormFill { submitted, noForm, unrecognised, otherOrder };

// A rating form as it was sent, as far as its page let the program see it.
struct SentRating {
    std::string order;
    // None when the chosen rating could not be told.
    std::optional<RatingResult> result;
    std::string words;
};

class BrowserPort {
public:
    virtual ~BrowserPort() = default;
    // Starts a navigation and returns at once; the page loads later.
    virtual void navigate(const std::string& address) = 0;
    // POST navigation with a body and one extra header line; true when the request was accepted.
    virtual bool navigateWithPost(const std::string& address, const Bytes& body,
                                  const std::string& headerText) = 0;
    // Inside a page-loaded handler: the address of the document whose load completed.
    virtual std::string currentAddress() const = 0;
    // The outer HTML of the document's root element, as it stood when the load completed.
    virtual std::string pageHtml() const = 0;
    // Inside a page-loaded handler: false when the load failed (an engine error page) or the server
    // answered an error status.
    virtual bool pageLoadSucceeded() const = 0;
    // Fills the page's rating form of order with the result and the comment and submits it; a form
    // that names another order is left untouched. done gets the answer later, or never when the
    // page went away first.
    virtual void fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                                std::function<void(FormFill)> done) = 0;
    // Inside a page-loaded handler: the rating form whose sending brought this page; none when no
    // form was sent from the page before, or the page would not let the program see it.
    virtual std::optional<SentRating> sentRating() const = 0;
};

// rateOrders: enabling it says an identity is there and no run is going; the window adds that rows
// must be selected.
enum class Button { bothUnrated, buyerRated, ratingManager, rateOrders };
enum class Timer { keepAlive, daysLeft };

class ControlsPort {
public:
    virtual ~ControlsPort() = default;
    // Part 0 shows the fixed label; every message of the program goes to part 1.
    virtual void setStatusText(int part, const std::string& text) = 0;
    virtual void setWindowCaption(const std::string& text) = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual void setPictureBytes(const Bytes& bytes) = 0;
    // Same period: untouched; another positive one: restart; 0 or less: stop.
    virtual void setTimerPeriod(Timer timer, int milliseconds) = 0;
    virtual int timerPeriod(Timer timer) const = 0;
    // Puts text on the clipboard; false when the clipboard did not take it.
    virtual bool copyToClipboard(const std::string& text) = 0;
    // The counts of open orders of both lists, shown beside the messages; the empty text hides them.
    virtual void showListSummary(const std::string& text) = 0;
    // A run's progress through its detail pages, done of total; a total of 0 or less hides it.
    virtual void showProgress(int done, int total) = 0;
    // An application-modal box with one OK button and no icon; returns when it is closed.
    virtual void showMessage(const std::string& title, const std::string& text) = 0;
    // A desktop notification, and a request for the window's attention; nothing when the desktop
    // has no notification service.
    virtual void announce(const std::string& title, const std::string& text) = 0;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Dispatches the events already queued; handlers run nested inside the caller.
    virtual void processEvents() = 0;
    // Dispatches events as they arrive for the given time without spinning; 0 or less returns at once.
    virtual void delayProcessingEvents(int milliseconds) = 0;
};

struct PageReply {
    Bytes body;
    int status = 0;      // HTTP status of the last response; 0 when no whole answer came
    std::string address; // where the body came from, after redirects
};

class PageSource {
public:
    virtual ~PageSource() = default;
    // On a worker, waiting with events dispatched; an empty body on failure or time-out.
    virtual PageReply fetchPage(const std::string& url) = 0;
    // On the calling thread; an empty body (or what was read before a break) on failure.
    virtual PageReply readPage(const std::string& url) = 0;
    // As fetchPage, for a picture: a body past maxPictureBytes is a failure.
    virtual PageReply fetchPicture(const std::string& url) = 0;
};

} // namespace quelbrin
