// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/addresses.h"
#include "market/answers.h"
#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {
namespace {

// A detail page on the trade host, with neither a sign-in host nor the check path in it.
const std::string detailAddress =
    "https://" + std::string(build::tradeHost) + "/trade/detail/trade_item_detail.htm?x=1";
const std::string signInAddress =
    "https://" + std::string(build::signInHost) + "/member/login.jhtml?redirectURL=x";
// A confirm-time span is what the classifier takes as a deal time.
const std::string dealPage = "<span class=\"confirm-time\">2024-05-01 10:00:00</span>";

struct DetailCase {
    const char* name;
    std::string address;
    int status;
    std::string text;
    DetailAnswer answer;
};

class Detail : public ::testing::TestWithParam<DetailCase> {};

TEST_P(Detail, AReadIsToldApart) {
    const DetailCase& c = GetParam();
    EXPECT_EQ(classifyDetailAnswer(c.address, c.status, c.text), c.answer);
}

// Any status but 200 (500, 502, or 0 for a cut-off read) or an empty body fails, even beside a
// deal time. The sign-in host counts only as the whole host, with or without a port, not as the
// start of a longer one. The check path in the address, or a form posting to it, gives
// verification. A script merely naming it beside a deal time does not.
INSTANTIATE_TEST_SUITE_P(
    Reads, Detail,
    ::testing::Values(
        DetailCase{"dealTime", detailAddress, 200, dealPage, DetailAnswer::dealTime},
        DetailCase{"noDealTimeOnAGoodPage", detailAddress, 200, "<html>ok</html>", DetailAnswer::noDealTime},
        DetailCase{"errorStatus", detailAddress, 500, "<html>busy</html>", DetailAnswer::failed},
        DetailCase{"errorStatusEvenWithATime", detailAddress, 502, dealPage, DetailAnswer::failed},
        DetailCase{"emptyBody", detailAddress, 200, "", DetailAnswer::failed},
        DetailCase{"brokenOff", detailAddress, 0, "<html>half", DetailAnswer::failed},
        DetailCase{"signInHost", signInAddress, 200, "<form>", DetailAnswer::signIn},
        DetailCase{"signInHostWithPort", "https://" + std::string(build::signInHost) + ":443/x", 200,
                   "<form>", DetailAnswer::signIn},
        DetailCase{"lookalikeHostIsNoSignIn", "https://" + std::string(build::signInHost) + ".evil.example/x",
                   200, "<p>", DetailAnswer::noDealTime},
        DetailCase{"verificationAddress",
                   "https://" + std::string(build::tradeHost) + "/_____tmd_____/punish?x=1", 200, "<p>",
                   DetailAnswer::verification},
        DetailCase{"verificationInPage", detailAddress, 200, "<form action=\"/_____tmd_____/verify\">",
                   DetailAnswer::verification},
        DetailCase{"aDealTimeBesideAScriptNamingTheCheck", detailAddress, 200,
                   dealPage + "<script src=\"/_____tmd_____/x.js\">", DetailAnswer::dealTime}),
    [](const auto& param) { return std::string(param.param.name); });

// The order block markers, an order id and a nick make this a result. A script from the check path
// does not change that, while a form posting there alone does.
TEST(QueryAnswerKind, AResultPageNamingTheCheckInAScriptIsStillAResult) {
    const std::string page = "<!--begin 订单块list begin --><tr data-orderid=\"1\"><a data-nick=\"n\">"
                             "<!--end 订单块list end --><script src=\"/_____tmd_____/x.js\">";
    EXPECT_EQ(classifyQueryAnswer(queryAddress(QueryKind::bothUnrated), page, true), QueryAnswer::result);
    EXPECT_EQ(classifyQueryAnswer(queryAddress(QueryKind::bothUnrated),
                                  "<form action=\"/_____tmd_____/verify\">", true),
              QueryAnswer::verification);
}

// The sold-orders address is accepted over http or https, with or without its query, and so is the
// sign-in page. A longer path, the rating manager and about:blank are refused.
TEST(QueryAnswerAddress, OnlyTheQueryPageOrABarrierMayAnswer) {
    EXPECT_TRUE(mayAnswerQuery(queryAddress(QueryKind::bothUnrated), ""));
    EXPECT_TRUE(mayAnswerQuery("http://" + soldOrdersKey(), ""));
    EXPECT_TRUE(mayAnswerQuery(signInAddress, ""));
    EXPECT_FALSE(mayAnswerQuery(soldOrdersKey(), "")); // no scheme: a blank or odd page
    EXPECT_FALSE(mayAnswerQuery("https://" + soldOrdersKey() + "x", ""));
    EXPECT_FALSE(mayAnswerQuery(ratingManagerAddress(), ""));
    EXPECT_FALSE(mayAnswerQuery("about:blank", ""));
}

// showsText says whether the page has any readable text outside markup.
struct ShownCase {
    const char* name;
    const char* html;
    bool showsText;
};

class PageText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(PageText, ABlankAreaIsToldFromAPageWithSomethingToRead) {
    EXPECT_EQ(pageShowsText(GetParam().html), GetParam().showsText);
}

// Text in a title, a heading or nested tags counts. An empty body, content only in scripts, styles
// or comments, and pages cut off inside a script all count as blank, even when the script's string
// holds tags and text.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageText,
    ::testing::Values(
        ShownCase{"errorPage",
                  "<html><head><title>500</title></head><body><h1>500 系统繁忙</h1></body></html>", true},
        ShownCase{"textAfterTags", "<html><body><div><span>\n x</span></div></body></html>", true},
        ShownCase{"emptyAnswer", "<html><head></head><body></body></html>", false},
        ShownCase{"cutOffInTheHead",
                  "<html><head><style>p{}</style><script>var a = '<b>x</b>';</script></head></html>", false},
        ShownCase{
            "onlyScriptsStylesAndComments",
            "<html><body>\n <script>document.write('x')</script><style>p{}</style><!-- x --> </body></html>",
            false},
        ShownCase{"cutOffInABodyScript", "<html><body><script>var s = 'text", false},
        ShownCase{"nothing", "", false}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace quelbrin
