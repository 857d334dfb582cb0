// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "flow/summaries.h"
#include "market/addresses.h"
#include "market/markettime.h"
#include "orders/daysleft.h"
#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quelbrin::testing {
namespace {

// Builds a plain-http address from a key; the dispatch cases use it to show that the account page
// over http is still fetched and still starts the keep-alive timer.
std::string http(const std::string& key) {
    return "http://" + key;
}
// Builds the https address the marketplace normally serves a key under.
std::string https(const std::string& key) {
    return "https://" + key;
}

// One order on a page: whichever list reads it gets a row.
const std::string oneOrderPage = resultPage({{"900", "buyer9"}});

// One page load: the flow state seeded before the load (the first-load flag and the two
// pending-query counters), then everything the load is expected to leave behind.
struct DispatchCase {
    const char* name;
    std::string address;
    // Seeded into rig.state before the load; the matching …After fields give the values expected
    // after it.
    int firstLoad;
    int bothPending;
    int buyerPending;
    // expected
    std::vector<std::string> fetched;
    // Addresses the browser is expected to be sent to; the first load of sold orders is the only
    // case that navigates, and it goes to the account page.
    std::vector<std::string> navigations;
    int firstLoadAfter;
    int bothPendingAfter;
    int buyerPendingAfter;
    // Rows expected in each list after oneOrderPage is loaded; a row appears only when a pending
    // query takes the page as its result.
    int bothRows;
    int buyerRows;
    // Expected keep-alive timer period after the load, 0 when the load must not touch it.
    int keepAlive;
};

// Each case loads one address and checks which single step handled it. With firstLoad 1 and no
// query pending, the sold-orders page sends the browser to the account page and clears firstLoad.
// With both queries pending, the both-unrated query is answered first: its counter goes 1 to 0 and
// its list gets the row, while the buyer-rated counter stays at 1.
std::vector<DispatchCase> dispatchCases() {
    const std::string account = https(accountPageKey());
    const std::string sold = https(soldOrdersKey());
    // A sign-in address carrying a query string; the cases check that it answers a pending query
    // but is not read for orders.
    const std::string signIn = "https://login.market.test/login.htm?redirect=x";
    // An account address with a query or a fragment is not taken as the account page: nothing is
    // fetched and the keep-alive timer stays at 0.
    return {
        {"account page", account, 1, 1, 0, {account}, {}, 1, 1, 0, 0, 0, keepAlivePeriod},
        {"account page over http",
         http(accountPageKey()),
         0,
         0,
         0,
         {http(accountPageKey())},
         {},
         0,
         0,
         0,
         0,
         0,
         keepAlivePeriod},
        {"account page with a query", account + "?x=1", 0, 0, 0, {}, {}, 0, 0, 0, 0, 0, 0},
        {"account page with a fragment", account + "#top", 0, 0, 0, {}, {}, 0, 0, 0, 0, 0, 0},
        {"first load of sold orders", sold, 1, 0, 0, {}, {accountPageAddress()}, 0, 0, 0, 0, 0, 0},
        {"first load keeps a pending flag", sold, 1, 1, 0, {}, {accountPageAddress()}, 0, 1, 0, 0, 0, 0},
        {"later load of sold orders", sold, 0, 0, 0, {}, {}, 0, 0, 0, 0, 0, 0},
        {"sold orders taken by a pending query", sold, 0, 1, 0, {}, {}, 0, 0, 0, 1, 0, 0},
        // A sign-in page answers the query, but is no result page to read orders from.
        {"a sign-in page answers a pending query", signIn, 0, 0, 1, {}, {}, 0, 0, 0, 0, 0, 0},
        {"a blank page leaves a query pending", "about:blank", 0, 1, 0, {}, {}, 0, 1, 0, 0, 0, 0},
        {"both-unrated served first", sold, 0, 1, 1, {}, {}, 0, 0, 1, 1, 0, 0},
        {"a rating result page leaves a query pending",
         https(ratingResultKey()),
         0,
         0,
         1,
         {},
         {},
         0,
         0,
         1,
         0,
         0,
         0},
        {"a sign-in page otherwise passes", signIn, 1, 0, 0, {}, {}, 1, 0, 0, 0, 0, 0},
    };
}

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

// Seeds the flow state from the case, loads the case's address carrying a one-order page, and
// compares every field the dispatcher may touch.
TEST_P(Dispatch, TheFirstMatchingStepDecides) {
    const DispatchCase& c = GetParam();
    Rig rig;
    rig.state.firstLoad = c.firstLoad;
    rig.state.bothUnratedPending = c.bothPending;
    rig.state.buyerRatedPending = c.buyerPending;
    // The query browser is set only when a query is pending, because pages are taken as an answer
    // only from the browser the query runs in.
    if (c.bothPending + c.buyerPending > 0)
        rig.state.queryBrowser = &rig.browser;
    // The document is always the one-order page, so whether rows appear shows only whether the
    // address was read as a query's result.
    rig.browser.load(c.address, oneOrderPage);

    EXPECT_EQ(rig.pages.fetched, c.fetched);
    EXPECT_EQ(rig.browser.navigations, c.navigations);
    EXPECT_EQ(rig.state.firstLoad, c.firstLoadAfter);
    EXPECT_EQ(rig.state.bothUnratedPending, c.bothPendingAfter);
    EXPECT_EQ(rig.state.buyerRatedPending, c.buyerPendingAfter);
    EXPECT_EQ(rig.bothList.rowCount(), c.bothRows);
    EXPECT_EQ(rig.buyerList.rowCount(), c.buyerRows);
    // Each pending flag that a load clears counts as one page read. For example, "both-unrated
    // served first" gives (1 - 0) + (1 - 1) = 1, and "a sign-in page answers a pending query"
    // gives 0 + (1 - 0) = 1 even though no rows are added.
    EXPECT_EQ(rig.state.resultPagesRead,
              (c.bothPending - c.bothPendingAfter) + (c.buyerPending - c.buyerPendingAfter));
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], c.keepAlive);
    // No dispatch case is expected to write a status text.
    EXPECT_TRUE(rig.controls.statusTexts.empty());
}

// Test names come from the case's text with every non-alphanumeric character turned into an
// underscore, so "account page over http" runs as account_page_over_http.
INSTANTIATE_TEST_SUITE_P(PageLoads, Dispatch, ::testing::ValuesIn(dispatchCases()), [](const auto& param) {
    std::string name = param.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
});

// What a pending query's answer is taken for; only a result page is read into the list.
struct AnswerCase {
    // The loaded flag is passed to the browser as whether the load succeeded; answer, rows and
    // lastPage are the expected lastQueryAnswer, row count and lastPageReached.
    const char* name;
    std::string address;
    std::string html;
    bool loaded;
    QueryAnswer answer;
    int rows;
    int lastPage;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// A both-unrated query is pending and its browser is the rig's own, so every page below is the
// query's answer. Every case therefore counts one page read and clears the pending flag, even when
// the answer is a failure.
TEST_P(Answers, OnlyAResultPageIsRead) {
    const AnswerCase& c = GetParam();
    Rig rig;
    rig.state.bothUnratedPending = 1;
    rig.state.queryBrowser = &rig.browser;
    rig.browser.load(c.address, c.html, c.loaded);
    EXPECT_EQ(rig.state.lastQueryAnswer, c.answer);
    EXPECT_EQ(rig.bothList.rowCount(), c.rows);
    EXPECT_EQ(rig.state.lastPageReached, c.lastPage);
    EXPECT_EQ(rig.state.resultPagesRead, 1);
    EXPECT_EQ(rig.state.bothUnratedPending, 0);
}

// A result page with one row and one with an empty order block both set lastPageReached to 1. A
// failed load is reported as failed even though its document is a valid result page, and so is a
// cut-off document that has no order block.
INSTANTIATE_TEST_SUITE_P(
    Pages, Answers,
    ::testing::Values(
        AnswerCase{"result", https(soldOrdersKey()) + "?q=1", oneOrderPage, true, QueryAnswer::result, 1, 1},
        AnswerCase{"emptyBlockIsALastPage", https(soldOrdersKey()), resultPage({}), true, QueryAnswer::result,
                   0, 1},
        AnswerCase{"signIn", "https://login.market.test/login.htm", "<html>please sign in</html>", true,
                   QueryAnswer::signIn, 0, 0},
        AnswerCase{"verification", https(soldOrdersKey()), "<form action=\"/_____tmd_____/verify\">", true,
                   QueryAnswer::verification, 0, 0},
        AnswerCase{"errorStatus", https(soldOrdersKey()), oneOrderPage, false, QueryAnswer::failed, 0, 0},
        AnswerCase{"noOrderBlock", https(soldOrdersKey()), "<html>half a pa", true, QueryAnswer::failed, 0,
                   0}),
    [](const auto& param) { return std::string(param.param.name); });

// A shop collected out of sight posts its query in a page of its own: a result page the seller
// opens meanwhile in the window is not its answer.
TEST(Dispatch, APageOfAnotherBrowserIsNotTheQuerysAnswer) {
    Rig rig;
    // The browser that owns the pending query; rig.browser is the window the seller uses.
    FakeBrowser elsewhere;
    rig.state.bothUnratedPending = 1;
    rig.state.queryBrowser = &elsewhere;
    // A result page in the seller's window must leave the query pending and the list empty.
    rig.browser.load(https(soldOrdersKey()) + "?q=1", oneOrderPage);
    EXPECT_EQ(rig.bothList.rowCount(), 0);
    EXPECT_EQ(rig.state.resultPagesRead, 0);
    EXPECT_EQ(rig.state.bothUnratedPending, 1);
}

// Loads the same document first under a frame address on the trade host and then under the
// sold-orders address, as the frames of one result page would report it.
TEST(Dispatch, FramesOfAResultPage_FirstEventReadsTheWholeDocument) {
    Rig rig;
    rig.state.bothUnratedPending = 1;
    rig.state.queryBrowser = &rig.browser;
    const std::string document = resultPage({{"1", "a"}, {"2", "b"}});
    // This first event already answers the query and reads both rows from the whole document.
    rig.browser.load("https://" + std::string(build::tradeHost) + "/frame/ad.htm", document);
    // By this load nothing is pending any more, so the two rows are not read a second time.
    rig.browser.load(https(soldOrdersKey()), document);
    EXPECT_EQ(rig.bothList.rowCount(), 2);
    EXPECT_EQ(rig.state.resultPagesRead, 1);
    EXPECT_EQ(rig.state.bothUnratedPending, 0);
}

// --- identity ---

TEST(Identity, TheAccountPageGivesNickIdAvatarAndTheButtons) {
    // The account page is fetched rather than taken from the browser. Nick, id and avatar are read
    // from it, the avatar is fetched next, and the caption, picture, status, buttons and
    // keep-alive timer are set.
    Rig rig;
    const std::string account = https(accountPageKey());
    // The avatar source is protocol-relative and carries an HTML-escaped ampersand and a userId
    // parameter.
    rig.pages.pages[account] =
        accountPage("//img.market.test/avatar.jpg?userId=4242&amp;size=80", "掌柜小王", "4242");
    // The address the avatar is expected to be fetched from: the scheme is added, the ampersand is
    // unescaped and the userId parameter is replaced by a userNick parameter.
    const std::string avatar =
        "https://img.market.test/avatar.jpg?userNick=%E6%8E%8C%E6%9F%9C%E5%B0%8F%E7%8E%8B&size=80";
    rig.pages.pages[avatar] = "GIF89a-picture";
    // The browser's own document is not what gets read; the identity comes from the fetched copy
    // registered in rig.pages.
    rig.browser.load(account, "<html>as shown</html>");

    EXPECT_EQ(rig.state.sellerNick, "掌柜小王");
    EXPECT_EQ(rig.state.sellerId, "4242");
    // Exactly two fetches, in this order: the account page, then the avatar.
    EXPECT_EQ(rig.pages.fetched, (std::vector<std::string>{account, avatar}));
    EXPECT_EQ(std::string(rig.state.avatarImage.begin(), rig.state.avatarImage.end()), "GIF89a-picture");
    EXPECT_EQ(rig.controls.picture, rig.state.avatarImage);
    EXPECT_EQ(rig.controls.statusTexts, (std::vector<std::string>{"卖家内部ID和旺旺号已获取成功。"}));
    EXPECT_EQ(rig.controls.caption, "掌柜小王");
    // All four buttons are enabled, in this exact order.
    EXPECT_EQ(rig.controls.enabledInOrder, (std::vector<Button>{Button::bothUnrated, Button::buyerRated,
                                                                Button::ratingManager, Button::rateOrders}));
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], keepAlivePeriod);
}

// A switch of shops asks this while the reads wait; before, the account page's read did not count.
TEST(Identity, BothReadsCountAsPickingUpTheIdentity) {
    // whileFetching records the pickingUpIdentity flag at each fetch, so the test can see it is
    // set across both the account-page fetch and the avatar fetch.
    Rig rig;
    const std::string account = https(accountPageKey());
    rig.pages.pages[account] = accountPage("//img.market.test/a.png", "nick", "7");
    std::vector<bool> during;
    rig.pages.whileFetching = [&](const std::string&) { during.push_back(rig.state.pickingUpIdentity); };
    rig.browser.load(account, "");
    // Two entries: one for the account page and one for the avatar, and the flag is true during
    // both.
    EXPECT_EQ(during, (std::vector<bool>{true, true}));
    EXPECT_FALSE(rig.state.pickingUpIdentity);
    // A page without an identity ends it too.
    rig.pages.pages[account] = "<html></html>";
    rig.browser.load(account, "");
    EXPECT_FALSE(rig.state.pickingUpIdentity);
}

// No page is registered for the avatar address. The pickup still finishes: the picture is set with
// empty bytes, the caption shows the nick and all four buttons are enabled.
TEST(Identity, AFailedAvatarFetchStillCompletesThePickup) {
    Rig rig;
    const std::string account = https(accountPageKey());
    rig.pages.pages[account] = accountPage("//img.market.test/a.png", "nick", "7");
    rig.browser.load(account, "");
    EXPECT_TRUE(rig.state.avatarImage.empty());
    EXPECT_TRUE(rig.controls.pictureSet);
    EXPECT_EQ(rig.controls.caption, "nick");
    EXPECT_EQ(rig.controls.enabledInOrder.size(), 4u);
}

// The account page is fetched once, but since its layout yields no identity, the earlier nick
// stays, no avatar is fetched, no buttons are enabled and the caption keeps its default. The
// keep-alive timer is started anyway.
TEST(Identity, NoIdentityOnThePageChangesNothingButTheKeepAlive) {
    Rig rig;
    rig.state.sellerNick = "earlier";
    const std::string account = https(accountPageKey());
    // One line feed after the marker is not the account page's layout.
    rig.pages.pages[account] = "<!-- end vmcommon/mytaobao -->\n<img src=\"//x\" value=\"n\" value=\"1\"";
    rig.browser.load(account, "");
    EXPECT_EQ(rig.state.sellerNick, "earlier");
    EXPECT_EQ(rig.pages.fetched.size(), 1u);
    EXPECT_FALSE(rig.controls.pictureSet);
    EXPECT_EQ(rig.controls.caption, "Quelbrin");
    EXPECT_TRUE(rig.controls.enabledInOrder.empty());
    EXPECT_TRUE(rig.controls.statusTexts.empty());
    EXPECT_EQ(rig.controls.periods[Timer::keepAlive], keepAlivePeriod);
}

// --- rating ---

// An order's rating form as the marketplace serves it, naming its order in a field of its own.
std::string ratingForm(const std::string& order) {
    // The form names its order in a hidden tradeID field. The tests treat a form as an order's own
    // only when this field matches the order in the page's address.
    return "<html><form><input type=\"hidden\" name=\"tradeID\" value=\"" + order +
           "\"><textarea></textarea></form></html>";
}

// Three orders in the both-unrated list, the middle one selected and double-clicked, its form shown.
struct RatingRig : Rig {
    // Each order is inserted at row 0, so the list reads A, B, C. Row 1 (B) is selected and
    // double-clicked, and then B's form is shown, which makes B the rating target.
    RatingRig() {
        for (const char* order : {"C", "B", "A"})
            bothList.insertOrder(0, order);
        bothList.setSelectedRow(1);
        flow.onListDoubleClicked(ListId::bothUnrated);
        showForm("B");
    }
    // Loads an order's rating page address with a form that names that same order.
    void showForm(const std::string& order) { browser.load(ratingPageLink(order), ratingForm(order)); }
    std::vector<std::string> orders() const {
        std::vector<std::string> out;
        for (const auto& row : bothList.rows())
            out.push_back(row.orderNumber);
        return out;
    }
    // Loads the rating result address, where the marketplace answers a submitted form.
    void result(const std::string& html) { browser.load(https(ratingResultKey()), html); }
};

// The target is recorded by list marker, row and order number, and only after the form shows. The
// both-unrated list is marked 超级列表1 and the buyer-rated list 超级列表2.
TEST(Rating, DoubleClickOpensTheRatingPageWhoseFormIsTheTarget) {
    RatingRig rig;
    EXPECT_EQ(rig.state.ratingSourceList, "超级列表1");
    EXPECT_EQ(rig.state.ratingSourceRow, 1);
    EXPECT_EQ(rig.state.ratingSourceOrder, "B");
    EXPECT_EQ(rig.browser.navigations, (std::vector<std::string>{ratingPageLink("B")}));

    // Y and Z are each inserted at row 0, so row 1 is Z.
    rig.buyerList.insertOrder(0, "Z");
    rig.buyerList.insertOrder(0, "Y");
    rig.buyerList.setSelectedRow(1);
    rig.flow.onListDoubleClicked(ListId::buyerRated);
    // Nothing is the target before the page has shown its form.
    rig.browser.load("https://www.market.test/", "<html></html>");
    EXPECT_TRUE(rig.state.ratingSourceList.empty());
    rig.showForm("Z");
    EXPECT_EQ(rig.state.ratingSourceList, "超级列表2");
    EXPECT_EQ(rig.state.ratingSourceRow, 1);
    EXPECT_EQ(rig.state.ratingSourceOrder, "Z");
}

// A double-click with no selected row opens nothing and sets no target.
TEST(Rating, DoubleClickWithoutSelectionDoesNothing) {
    Rig rig;
    rig.bothList.insertOrder(0, "A");
    rig.flow.onListDoubleClicked(ListId::bothUnrated);
    EXPECT_TRUE(rig.browser.navigations.empty());
    EXPECT_TRUE(rig.state.ratingSourceList.empty());
}

// The result page loaded after B's form is shown, the list order and status texts expected
// afterwards, and whether the rating target is cleared.
struct RatingCase {
    const char* name;
    std::string html;
    std::vector<std::string> ordersAfter;
    std::vector<std::string> statusAfter;
    bool targetCleared;
};

class RatingResult : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingResult, TheTitleDecides) {
    const RatingCase& c = GetParam();
    RatingRig rig;
    rig.result(c.html);
    EXPECT_EQ(rig.orders(), c.ordersAfter);
    EXPECT_EQ(rig.controls.statusTexts, c.statusAfter);
    EXPECT_EQ(rig.state.ratingSourceList.empty(), c.targetCleared);
    // A cleared target also resets the row to -1; otherwise it still points at B's row 1.
    EXPECT_EQ(rig.state.ratingSourceRow, c.targetCleared ? -1 : 1);
}

// Only the exact success title removes B; a failure title is shown and clears the target but keeps
// B. A success title split over two lines is shown but removes nothing. A page with no title, or
// one whose tag is a lowercase <title>, leaves the status untouched and the target in place.
INSTANTIATE_TEST_SUITE_P(
    Titles, RatingResult,
    ::testing::Values(
        RatingCase{
            "success", titledPage("评价成功 - 淘！我喜欢"), {"A", "C"}, {"评价成功 - 淘！我喜欢"}, true},
        RatingCase{"failure", titledPage("评价失败"), {"A", "B", "C"}, {"评价失败"}, true},
        RatingCase{"titleOverTwoLines",
                   titledPage("评价成功 -\n淘！我喜欢"),
                   {"A", "B", "C"},
                   {"评价成功 -\n淘！我喜欢"},
                   true},
        RatingCase{"noTitle", "<html><body>评价成功 - 淘！我喜欢</body></html>", {"A", "B", "C"}, {}, false},
        RatingCase{"lowerCaseTitle", "<title>评价成功 - 淘！我喜欢</title>", {"A", "B", "C"}, {}, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Sorting by days left moves B to the bottom before the answer comes. The success must still
// remove B, which is found by its order number and not by the row it had when double-clicked.
TEST(Rating, AReSortedListLosesOnlyTheRatedOrder) {
    RatingRig rig;
    // B moves to the bottom before the result comes.
    rig.bothList.setCellText(0, dealTimeColumn, "2024-05-01 10:00:00");
    rig.bothList.setCellText(1, dealTimeColumn, "2024-05-03 10:00:00");
    rig.bothList.setCellText(2, dealTimeColumn, "2024-05-02 10:00:00");
    rig.flow.onListHeaderClicked(ListId::bothUnrated, daysLeftColumn);
    ASSERT_EQ(rig.orders(), (std::vector<std::string>{"A", "C", "B"}));
    rig.result(titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.orders(), (std::vector<std::string>{"A", "C"}));
}

// B is deleted by hand before the answer comes, so the success finds no row to remove. The target
// is cleared by the first success, so the second one removes nothing either.
TEST(Rating, AnOrderAlreadyGoneRemovesNothingAndASecondSuccessNeither) {
    RatingRig rig;
    rig.bothList.deleteRow(1);
    rig.result(titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.orders(), (std::vector<std::string>{"A", "C"}));
    rig.result(titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.orders(), (std::vector<std::string>{"A", "C"}));
}

// The seller double-clicks one order, leaves it, and rates another on its own page.
TEST(Rating, ASuccessSettlesTheOrderWhoseFormWasOnScreenAndNoOther) {
    RatingRig rig; // B's form shown
    // D is appended after C.
    rig.bothList.insertOrder(-1, "D");
    // B's page is left for D's, reached through the browser, and D is rated there.
    rig.showForm("D");
    // D's form was the last one shown, so the success removes D and leaves B.
    rig.result(titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.orders(), (std::vector<std::string>{"A", "B", "C"}));

    // A page between the form and the success page: the success is no form's.
    rig.showForm("A");
    rig.browser.load("https://www.market.test/", "<html></html>");
    rig.result(titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.orders(), (std::vector<std::string>{"A", "B", "C"}));

    // A page at A's address whose form names another order is no form of A's.
    rig.browser.load(ratingPageLink("A"), ratingForm("C"));
    rig.result(titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.orders(), (std::vector<std::string>{"A", "B", "C"}));
}

// An order submitted with no answer (待确认) is rateable again only when its own form is back.
TEST(Rating, OnlyTheOrdersOwnFormSaysTheRatingDidNotTake) {
    // Three pages at E's address leave E unconfirmed: one without a form, a failed load and a form
    // naming F. Only E's own form takes it out of the unconfirmed set and reports that E can be
    // rated again.
    Rig rig;
    rig.state.sellerId = "4242";
    rig.bothList.insertOrder(0, "E");
    rig.state.ratingBatch.unconfirmed.insert("E");
    const std::string address = ratingPageLink("E");
    for (const auto& [html, loaded] :
         std::vector<std::pair<std::string, bool>>{{"<html><body></body></html>", true},
                                                   {"<html><body>服务器开小差了</body></html>", false},
                                                   {ratingForm("F"), true}}) {
        rig.browser.load(address, html, loaded);
        EXPECT_EQ(rig.state.ratingBatch.unconfirmed.count("E"), 1U) << html;
    }
    rig.browser.load(address, ratingForm("E"));
    EXPECT_EQ(rig.state.ratingBatch.unconfirmed.count("E"), 0U);
    EXPECT_EQ(rig.controls.lastStatus(), "订单号E的评价未生效，可以重新评价");
}

// With no target, a success title is only shown as status; no row is removed.
TEST(Rating, SuccessBeforeAnyDoubleClickOnlyShowsTheTitle) {
    Rig rig;
    rig.bothList.insertOrder(0, "A");
    rig.state.ratingSourceRow = -1;
    rig.browser.load(https(ratingResultKey()), titledPage(std::string(ratingSuccessTitle)));
    EXPECT_EQ(rig.bothList.rowCount(), 1);
    EXPECT_EQ(rig.controls.lastStatus(), ratingSuccessTitle);
    EXPECT_TRUE(rig.state.ratingSourceList.empty());
    EXPECT_EQ(rig.state.ratingSourceRow, -1);
}

// --- copy ---

struct CopyCase {
    const char* name;
    bool clipboardWorks;
    std::string title;
    std::string text;
};

class Copy : public ::testing::TestWithParam<CopyCase> {};

// The buyer list reads 111, 222, 333 and row 1 (222) is selected. A right-click copies 222 when
// the clipboard accepts it, and in either case reports the result once as status text and once as
// a titled message.
TEST_P(Copy, TheSelectedOrderBeforeThePressIsReported) {
    const CopyCase& c = GetParam();
    Rig rig;
    rig.controls.clipboardWorks = c.clipboardWorks;
    for (const char* order : {"333", "222", "111"})
        rig.buyerList.insertOrder(0, order);
    rig.buyerList.setSelectedRow(1);
    rig.flow.onListRightButtonPressed(ListId::buyerRated);
    // When the clipboard refuses, nothing is stored and the failure text is reported instead.
    EXPECT_EQ(rig.controls.clipboard, c.clipboardWorks ? "222" : "");
    EXPECT_EQ(rig.controls.statusTexts, (std::vector<std::string>{c.text}));
    ASSERT_EQ(rig.controls.messages.size(), 1u);
    EXPECT_EQ(rig.controls.messages[0].first, c.title);
    EXPECT_EQ(rig.controls.messages[0].second, c.text);
}

INSTANTIATE_TEST_SUITE_P(Clipboard, Copy,
                         ::testing::Values(CopyCase{"taken", true, "复制成功", "222 复制成功"},
                                           CopyCase{"refused", false, "复制失败", "222 复制失败"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Only the clicked list's selection counts: the buyer list has a selected row, but the right-click
// is on the both-unrated list, which has none.
TEST(Copy, NoSelectionInThatListDoesNothing) {
    Rig rig;
    rig.bothList.insertOrder(0, "1");
    rig.buyerList.insertOrder(0, "2");
    rig.buyerList.setSelectedRow(0);
    rig.flow.onListRightButtonPressed(ListId::bothUnrated);
    EXPECT_TRUE(rig.controls.clipboard.empty());
    EXPECT_TRUE(rig.controls.statusTexts.empty());
    EXPECT_TRUE(rig.controls.messages.empty());
}

// --- header click, refresh, keep-alive, rating manager ---

struct DatedRig : Rig {
    // Rows are inserted in reverse at row 0, so the list reads late, none, early, bad. The rows
    // none and bad have a deal time that cannot be read (empty and "soon").
    DatedRig() {
        const std::vector<std::pair<std::string, std::string>> rows{
            {"late", "2024-05-19 12:00:00"}, {"none", ""}, {"early", "2024-05-10 00:00:00"}, {"bad", "soon"}};
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            bothList.insertOrder(0, it->first);
            bothList.setCellText(0, dealTimeColumn, it->second);
        }
    }
    std::vector<std::string> orders() const {
        std::vector<std::string> out;
        for (const auto& row : bothList.rows())
            out.push_back(row.orderNumber);
        return out;
    }
};

// The parameter is the index of the clicked column.
class HeaderClick : public ::testing::TestWithParam<int> {};

// Sorting by days left puts rows without a readable deal time first, keeping their order, and then
// the rest from the earliest deal; a click on any other column changes nothing.
TEST_P(HeaderClick, OnlyTheDaysLeftTitleSorts) {
    DatedRig rig;
    const auto before = rig.orders();
    rig.flow.onListHeaderClicked(ListId::bothUnrated, GetParam());
    if (GetParam() == daysLeftColumn)
        EXPECT_EQ(rig.orders(), (std::vector<std::string>{"none", "bad", "early", "late"}));
    else
        EXPECT_EQ(rig.orders(), before);
}

INSTANTIATE_TEST_SUITE_P(Columns, HeaderClick, ::testing::Values(0, 1, 2, 3));

// A second click sorts the same way again; it does not reverse the order.
TEST(HeaderClick, ASecondClickKeepsTheOrder) {
    DatedRig rig;
    rig.flow.onListHeaderClicked(ListId::bothUnrated, daysLeftColumn);
    const auto once = rig.orders();
    rig.flow.onListHeaderClicked(ListId::bothUnrated, daysLeftColumn);
    EXPECT_EQ(rig.orders(), once);
}

// A refresh rewrites only the days-left column, in both lists, and restarts its timer by setting
// the period to 0 and then back to daysLeftPeriod.
TEST(Refresh, RewritesOnlyTheDaysLeftOfBothListsAndRestartsItsTimer) {
    DatedRig rig;
    rig.buyerList.insertOrder(0, "b1");
    rig.buyerList.setCellText(0, dealTimeColumn, "2024-05-15 12:00:00");
    // Row 1 (none) starts with stale text, which the refresh must blank because its deal time
    // cannot be read.
    rig.bothList.setCellText(1, daysLeftColumn, "stale");
    const auto before = rig.orders();
    rig.flow.onDaysLeftTick();

    EXPECT_EQ(rig.orders(), before);
    std::vector<std::string> daysLeft;
    for (const auto& row : rig.bothList.rows())
        daysLeft.push_back(row.daysLeftText);
    // The late row (05-19 12:00) and the early row (05-10 00:00) are 9.5 days apart, and so are
    // 14.0 and 4.5.
    EXPECT_EQ(daysLeft, (std::vector<std::string>{"14.0天", "", "4.5天", ""}));
    EXPECT_EQ(rig.buyerList.cellText(0, daysLeftColumn), "10.0天");
    EXPECT_EQ(rig.controls.timerWrites,
              (std::vector<std::pair<Timer, int>>{{Timer::daysLeft, 0}, {Timer::daysLeft, daysLeftPeriod}}));
}

// A keep-alive tick and the rating manager button each send the browser to their own address. Only
// the tick rewrites a timer, by setting the keep-alive period again.
TEST(Steering, KeepAliveTickAndRatingManagerClick) {
    Rig rig;
    rig.flow.onKeepAliveTick();
    rig.flow.onRatingManagerClicked();
    EXPECT_EQ(rig.browser.navigations,
              (std::vector<std::string>{keepAliveAddress(), ratingManagerAddress()}));
    EXPECT_EQ(rig.controls.timerWrites,
              (std::vector<std::pair<Timer, int>>{{Timer::keepAlive, keepAlivePeriod}}));
    // Neither page means anything to the dispatcher once the first load is over.
    rig.browser.load(keepAliveAddress(), "<html></html>");
    rig.browser.load(ratingManagerAddress(), "<html></html>");
    EXPECT_EQ(rig.browser.navigations.size(), 2u);
    EXPECT_TRUE(rig.controls.statusTexts.empty());
}

} // namespace
} // namespace quelbrin::testing

namespace quelbrin::testing {
namespace {

// --- while the program stays open ---

TEST(SignInWatch, AKeepAliveLandingOnTheSignInPageIsToldAndSigningInAgainClearsIt) {
    // With an identity already held, a keep-alive that lands on the sign-in host is reported and
    // sets signInLapsed. The flag clears only after the account page yields the identity again.
    Rig rig;
    rig.state.sellerId = "4242";
    rig.flow.onKeepAliveTick();
    rig.browser.load("https://login.market.test/member/login.jhtml?redirectURL=x", "<html>sign in</html>");
    EXPECT_EQ(rig.controls.lastStatus(), "登录已失效，请在浏览器中重新登录");
    EXPECT_TRUE(rig.state.signInLapsed);

    // Signing in brings the sold-orders page back: the identity is read anew and the message goes.
    rig.browser.load(https(soldOrdersKey()), "<html></html>");
    // The sold-orders page leads to the account page, just as on the first load.
    EXPECT_EQ(rig.browser.navigations.back(), accountPageAddress());
    const std::string account = https(accountPageKey());
    rig.pages.pages[account] = accountPage("//img.market.test/a.png?userId=4242", "掌柜小王", "4242");
    rig.browser.load(account, "<html></html>");
    EXPECT_FALSE(rig.state.signInLapsed);
    EXPECT_EQ(rig.controls.lastStatus(), "卖家内部ID和旺旺号已获取成功。");
}

// With no identity yet, a sign-in page says nothing. Once an identity is held, a verification form
// in place of the sold-orders page is reported.
TEST(SignInWatch, NothingIsSaidBeforeTheFirstSignInOrForAHumanCheckLessThanOne) {
    Rig rig;
    rig.browser.load("https://login.market.test/member/login.jhtml", "<html>sign in</html>");
    EXPECT_TRUE(rig.controls.statusTexts.empty());
    rig.state.sellerId = "4242";
    rig.browser.load(https(soldOrdersKey()), "<form action=\"/_____tmd_____/verify\"></form>");
    EXPECT_EQ(rig.controls.lastStatus(), "需要安全验证，请在浏览器中完成验证");
}

TEST(LastDay, AnOrderCrossingTheOneDayMarkIsAnnouncedOnce) {
    Rig rig;
    // 14 days minus one minute before the clock: one minute more than a day left.
    const DateTime start = makeDateTime(2024, 5, 20, 12, 0, 0);
    rig.now = start;
    for (const auto& [order, deal] :
         std::vector<std::pair<std::string, std::string>>{{"111", "2024-05-06 12:01:00"},
                                                          {"222", "2024-05-19 12:00:00"},
                                                          {"333", "2024-05-01 00:00:00"}}) {
        const int row = rig.bothList.insertOrder(0, order);
        rig.bothList.setCellText(row, dealTimeColumn, deal);
    }
    rig.buyerList.insertOrder(0, "444"); // no deal time: never announced
    rig.flow.onDaysLeftTick();
    EXPECT_TRUE(rig.controls.announcements.empty());

    // 2.0 / 1440 of a day is two minutes, which takes 111 below one day; 222 is still far off and
    // 333 was already past, so only 111 is announced.
    rig.now = DateTime{start.value + 2.0 / 1440};
    rig.flow.onDaysLeftTick();
    ASSERT_EQ(rig.controls.announcements.size(), 1u);
    EXPECT_EQ(rig.controls.announcements[0].first, "订单评价期限不足1天");
    EXPECT_EQ(rig.controls.announcements[0].second, "订单111还剩不到1天，请尽快评价");

    // A third minute later 111 is still under a day, but it is not announced again.
    rig.now = DateTime{start.value + 3.0 / 1440};
    rig.flow.onDaysLeftTick();
    EXPECT_EQ(rig.controls.announcements.size(), 1u);
}

// All three orders cross the one-day mark between the same two ticks and are reported in one
// notice.
TEST(LastDay, SeveralOrdersCrossingTogetherMakeOneNotice) {
    Rig rig;
    const DateTime start = makeDateTime(2024, 5, 20, 12, 0, 0);
    rig.now = start;
    // Both orders go in at row 0, so the both-unrated list reads 2, 1.
    for (const std::string order : {"1", "2"}) {
        const int row = rig.bothList.insertOrder(0, order);
        rig.bothList.setCellText(row, dealTimeColumn, "2024-05-06 12:01:00");
    }
    const int row = rig.buyerList.insertOrder(0, "3");
    rig.buyerList.setCellText(row, dealTimeColumn, "2024-05-06 12:00:30");
    rig.flow.onDaysLeftTick();
    rig.now = DateTime{start.value + 2.0 / 1440};
    rig.flow.onDaysLeftTick();
    ASSERT_EQ(rig.controls.announcements.size(), 1u);
    // The notice counts three orders and names 2 first, the top row of the both-unrated list.
    EXPECT_EQ(rig.controls.announcements[0].second, "3单还剩不到1天，首单2，请尽快评价");
}

// Days left are worked out from the clock at each tick, not from the time that has passed since
// the previous tick, so a jump either way shows at once.
TEST(ClockJump, TheRefreshAfterASleepOrAClockSetShowsTheNewPresent) {
    Rig rig;
    const DateTime start = makeDateTime(2024, 5, 20, 12, 0, 0);
    rig.now = start;
    const int row = rig.bothList.insertOrder(0, "555");
    rig.bothList.setCellText(row, dealTimeColumn, "2024-05-10 12:00:00"); // 5 days left at start
    rig.flow.onDaysLeftTick();
    EXPECT_EQ(rig.bothList.cellText(row, daysLeftColumn), "5.0天");
    // The summary is rebuilt on each tick; the second figure of the first pair follows the row's
    // urgency in the steps below.
    EXPECT_EQ(rig.controls.summaries.back(), listSummaryText({1, 0}, {0, 0}));

    // Asleep for four and a half days: the first tick after waking counts from the new present.
    rig.now = DateTime{start.value + 4.5};
    // 4.5 days later the order has 0.5 days left. It turns urgent and crosses the one-day mark, so
    // it is announced.
    rig.flow.onDaysLeftTick();
    EXPECT_EQ(rig.bothList.cellText(row, daysLeftColumn), "0.5天");
    ASSERT_TRUE(rig.bothList.daysLeft(row).has_value());
    EXPECT_EQ(urgencyOf(*rig.bothList.daysLeft(row)), Urgency::urgent);
    EXPECT_EQ(rig.controls.summaries.back(), listSummaryText({1, 1}, {0, 0}));
    ASSERT_EQ(rig.controls.announcements.size(), 1u);
    EXPECT_EQ(rig.controls.announcements[0].second, "订单555还剩不到1天，请尽快评价");

    // The clock set back by three days: the figures go back with it.
    rig.now = DateTime{start.value + 1.5};
    rig.flow.onDaysLeftTick();
    EXPECT_EQ(rig.bothList.cellText(row, daysLeftColumn), "3.5天");
    EXPECT_EQ(urgencyOf(*rig.bothList.daysLeft(row)), Urgency::none);
    EXPECT_EQ(rig.controls.summaries.back(), listSummaryText({1, 0}, {0, 0}));
    EXPECT_EQ(rig.controls.timerPeriod(Timer::daysLeft), daysLeftPeriod);
}

// A flow context built without a clock returns the marketplace time of the system clock read at
// the call, so it lies between the market times taken just before and just after.
TEST(FlowClock, UnlessGivenOneItIsTheMarketplacesClockReadAnewEachTime) {
    FakePump pump;
    FakeBrowser browser;
    FakeControls controls;
    FakePages pages;
    FlowState state;
    // Built directly from its parts instead of through a Rig, so it has no clock of the test's
    // setting.
    const FlowContext flow{browser, controls, pump, pages, state};
    const auto before = std::chrono::system_clock::now();
    const DateTime now = flow.now();
    const auto after = std::chrono::system_clock::now();
    EXPECT_LE(compareDateTime(marketTimeAt(before), now), 0);
    EXPECT_LE(compareDateTime(now, marketTimeAt(after)), 0);
}

} // namespace
} // namespace quelbrin::testing
