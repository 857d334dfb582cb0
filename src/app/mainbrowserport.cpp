// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainbrowserport.h"

#include "app/appstate.h"
#include "browser/browser.h"

namespace quelbrin {

MainBrowserPort::MainBrowserPort(Browser& browser, AppState& state) : browser_(browser), state_(state) {}

void MainBrowserPort::navigate(const std::string& address) {
    browser_.navigate(address);
}

bool MainBrowserPort::navigateWithPost(const std::string& address, const Bytes& body,
                                       const std::string& headerText) {
    return browser_.navigateWithPost(address, body, headerText);
}

std::string MainBrowserPort::currentAddress() const {
    return browser_.currentAddress();
}

bool MainBrowserPort::pageLoadSucceeded() const {
    return browser_.pageLoadSucceeded();
}

std::optional<SentRating> MainBrowserPort::sentRating() const {
    return browser_.sentRating();
}

void MainBrowserPort::fillRatingForm(const std::string& order, RatingResult result,
                                     const std::string& comment, std::function<void(FormFill)> done) {
    browser_.fillRatingForm(order, result, comment, std::move(done));
}

std::string MainBrowserPort::pageHtml() const {
    state_.currentDocument = browser_.documentObject();
    return state_.currentDocument ? state_.currentDocument->html : std::string();
}

} // namespace quelbrin
