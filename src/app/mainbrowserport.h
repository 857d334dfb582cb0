// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main browser as the page flow sees it: reading the page takes the document into the
// record's current-document slot first.
#include "flow/ports.h"

namespace quelbrin {

struct AppState;
class Browser;

class MainBrowserPort : public BrowserPort {
public:
    MainBrowserPort(Browser& browser, AppState& state);

    void navigate(const std::string& address) override;
    bool navigateWithPost(const std::string& address, const Bytes& body,
                          const std::string& headerText) override;
    std::string currentAddress() const override;
    std::string pageHtml() const override;
    bool pageLoadSucceeded() const override;
    std::optional<SentRating> sentRating() const override;
    void fillRatingForm(const std::string& order, RatingResult result, const std::string& comment,
                        std::function<void(FormFill)> done) override;

private:
    Browser& browser_;
    AppState& state_;
};

} // namespace quelbrin
