// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/ratingpages.h"

#include "market/addresses.h"
#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

namespace quelbrin {
namespace {

using Kind = RatingPageAnswer::Kind;

const std::string ratingPage = "https://" + std::string(build::rateHost) + "/remark_buyer.jhtml?tradeID=1";
const std::string resultPage = "https://" + ratingResultKey();
const std::string form = "<HTML><BODY><FORM><TEXTAREA name=\"c\"></TEXTAREA></FORM></BODY></HTML>";

std::string titled(const std::string& title, const std::string& body = {}) {
    return "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

struct Case {
    const char* name;
    std::string address;
    std::string html;
    bool loaded;
    Kind kind;
    std::string title;
};

class RatingPages : public ::testing::TestWithParam<Case> {};

TEST_P(RatingPages, AreToldApartByAddressTitleAndWhatTheyHold) {
    const Case& c = GetParam();
    const RatingPageAnswer answer = classifyRatingPage(c.address, c.html, c.loaded);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RatingPages,
    ::testing::Values(
        Case{"form", ratingPage, form, true, Kind::form, ""},
        Case{"formInLowerCase", ratingPage, "<form><textarea></textarea></form>", true, Kind::form, ""},
        // Help text on a form page that mentions rated orders does not make the order rated.
        Case{"formWhoseHelpMentionsRatedOrders", ratingPage, form + "<p>已评价过的订单不能修改</p>", true,
             Kind::form, ""},
        Case{"formWhoseScriptNamesTheCheck", ratingPage, form + "<script>'/_____tmd_____/punish'</script>",
             true, Kind::form, ""},
        // Rated already, in the marketplace's own answer element...
        Case{"alreadyRated", ratingPage,
             "<HTML><BODY><DIV class=\"error-box\" id=\"rate-unavailable\"><H2>您已评价过该订单。</H2>"
             "<P>订单号 1</P></DIV></BODY></HTML>",
             true, Kind::alreadyRated, ""},
        Case{"alreadyRatedInTheTitle", ratingPage, titled("评价失败 - 您已评价过该订单"), true,
             Kind::alreadyRated, "评价失败 - 您已评价过该订单"},
        // ...never by the words somewhere else in the page, such as help text.
        Case{"helpTextSayingRatedOrdersCannotBeRatedAgain", ratingPage,
             "<HTML><BODY><P class=\"help\">已评价的订单不能重复评价。</P></BODY></HTML>", true, Kind::form,
             ""},
        Case{"anotherElementSayingRated", ratingPage,
             "<HTML><BODY><DIV id=\"rate-tips\">您已评价过该订单？请看帮助</DIV></BODY></HTML>", true,
             Kind::form, ""},
        Case{"refusedBeforeAnySubmit", ratingPage, titled("评价失败 - 已超过评价期限"), true, Kind::refused,
             "评价失败 - 已超过评价期限"},
        Case{"noFormLeftToTheScript", ratingPage, "<HTML><BODY>该订单不存在</BODY></HTML>", true, Kind::form,
             ""},
        Case{"errorStatus", ratingPage, form, false, Kind::failed, ""},
        Case{"signInHost", "https://" + std::string(build::signInHost) + "/member/login.jhtml?redirectURL=x",
             "<HTML></HTML>", true, Kind::signIn, ""},
        Case{"signInEvenIfFailed", "https://" + std::string(build::signInHost) + "/x", "", false,
             Kind::signIn, ""},
        Case{"checkAtItsAddress", "https://" + std::string(build::rateHost) + "/_____tmd_____/punish",
             "<HTML></HTML>", true, Kind::verification, ""},
        Case{"checkInPlace", ratingPage, "<HTML><FORM action=\"/_____tmd_____/verify\"></FORM></HTML>", true,
             Kind::verification, ""},
        Case{"success", resultPage, titled(std::string(ratingSuccessTitle)), true, Kind::success,
             std::string(ratingSuccessTitle)},
        Case{"successOverHttp", "http://" + ratingResultKey(), titled(std::string(ratingSuccessTitle)), true,
             Kind::success, std::string(ratingSuccessTitle)},
        Case{"successTitleInLowerCaseTagIsNoTitle", resultPage,
             "<html><title>" + std::string(ratingSuccessTitle) + "</title></html>", true, Kind::refused, ""},
        Case{"resultAlreadyRated", resultPage, titled("评价失败 - 您已评价过该订单", "不能重复评价"), true,
             Kind::alreadyRated, "评价失败 - 您已评价过该订单"},
        Case{"resultRefused", resultPage, titled("评价失败 - 已超过评价期限"), true, Kind::refused,
             "评价失败 - 已超过评价期限"},
        Case{"resultFailed", resultPage, titled(std::string(ratingSuccessTitle)), false, Kind::failed, ""},
        Case{"successTitleAtAnotherAddress", resultPage + "x", titled(std::string(ratingSuccessTitle)), true,
             Kind::success, std::string(ratingSuccessTitle)},
        // The marketplace's refusal title is its answer wherever the page is.
        Case{"refusalTitleOutsideTheResultAddress", resultPage + "x", titled("评价失败 - 已超过评价期限"),
             true, Kind::refused, "评价失败 - 已超过评价期限"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The page a submitted form brings back, and what the batch makes of it.
class SubmitAnswers : public ::testing::TestWithParam<Case> {};

TEST_P(SubmitAnswers, AreNamedAsTheMarketplaceNamesThem) {
    const Case& c = GetParam();
    const RatingPageAnswer answer = classifySubmitAnswer(c.address, c.html, c.loaded);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.title, c.title);
}

const std::string resultBox = "<DIV class=\"rate-result\" id=\"rate-result\"><H2>";

INSTANTIATE_TEST_SUITE_P(
    Cases, SubmitAnswers,
    ::testing::Values(
        Case{"success", resultPage, titled(std::string(ratingSuccessTitle)), true, Kind::success,
             std::string(ratingSuccessTitle)},
        Case{"refusedWithItsReason", resultPage, titled("评价失败 - 已超过评价期限"), true, Kind::refused,
             "评价失败 - 已超过评价期限"},
        Case{"refusedInTheResultElement", resultPage,
             "<HTML><BODY>" + resultBox +
                 "评价失败：交易成功已超过15天，评价期已结束。The window has closed.</H2>"
                 "<P>订单号 1</P></DIV></BODY></HTML>",
             true, Kind::refused, "评价失败：交易成功已超过15天，评价期已结束"},
        Case{"refusedAsRatedAlready", resultPage, titled("评价失败 - 您已评价过该订单", "不能重复评价"), true,
             Kind::alreadyRated, "评价失败 - 您已评价过该订单"},
        Case{"unknownPage", resultPage, titled("系统提示"), true, Kind::unknown, ""},
        Case{"helpTextSayingRatedOrdersCannotBeRatedAgain", resultPage,
             titled("帮助中心", "<P>已评价的订单不能重复评价，评价失败时请联系客服。</P>"), true,
             Kind::unknown, ""},
        Case{"resultElementThatIsNoRefusal", resultPage,
             "<HTML><BODY>" + resultBox + "评价成功！感谢您的评价。</H2></DIV></BODY></HTML>", true,
             Kind::unknown, ""},
        Case{"theFormAgain", ratingPage, form, true, Kind::unknown, ""},
        Case{"failedLoad", resultPage, titled(std::string(ratingSuccessTitle)), false, Kind::failed, ""},
        Case{"signIn", "https://" + std::string(build::signInHost) + "/member/login.jhtml", "<HTML></HTML>",
             true, Kind::signIn, ""},
        Case{"checkInPlace", resultPage, "<HTML><FORM action=\"/_____tmd_____/verify\"></FORM></HTML>", true,
             Kind::verification, ""}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

} // namespace
} // namespace quelbrin
