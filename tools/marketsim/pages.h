// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marketplace's pages as HTML text (UTF-8), with the script and style weight of real ones.
#include "scenario.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marketsim {

struct Seller {
    std::string login;
    std::string password;
    std::string nick;
    std::string id;
};

enum class RatingOutcome { success, alreadyRated, windowExpired, unknownOrder, incomplete };

std::string escapeHtml(std::string_view text);

// The demo hint names seller's sign-in, then the others'.
std::string loginPage(const Seller& seller, std::string_view returnUrl, bool failed,
                      const std::vector<Seller>& others = {});
std::string soldOrdersPage(const Seller& seller, const std::vector<const Order*>& recent);
std::string queryResultPage(const Seller& seller, OrderKind kind, int page, int pageCount,
                            const std::vector<const Order*>& orders);
std::string queryRejectedPage(std::string_view reason);
std::string accountPage(const Seller& seller);
std::string detailPage(const Seller& seller, const Order& order);
std::string missingOrderPage(std::string_view number);
// usual: the rating form as the program knows it; unfamiliar: a redesign with other field names
// and other words for the choices.
enum class RatingForm { usual, unfamiliar };
std::string ratingPage(const Seller& seller, const Order& order, bool expired,
                       RatingForm form = RatingForm::usual);
std::string ratingUnavailablePage(std::string_view number, RatingOutcome why);
std::string ratingResultPage(RatingOutcome outcome, std::string_view number);
std::string ratingManagerPage(const Seller& seller, const std::vector<const Order*>& rated);
std::string formPage(const std::vector<std::pair<std::string, std::string>>& submitted);
std::string helpPage(std::string_view topic);
std::string errorPage(int status, std::string_view message);
std::string indexPage();
// The "slide to verify" interstitial; its button posts to doneAction with the page to return to.
std::string verifyPage(std::string_view doneAction, std::string_view returnUrl);

// The usual page padded with an HTML comment before </body> to at least size bytes.
std::string padPage(std::string page, std::size_t size);

} // namespace marketsim
