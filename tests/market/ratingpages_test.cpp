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
        Case{"alreadyRated", ratingPage, "<HTML><BODY><H2>您已评价过该订单。</H2></BODY></HTML>", true,
             Kind::alreadyRated, ""},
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
        Case{"refusalTitleOutsideTheResultAddressIsNoResult", resultPage + "x",
             titled("评价失败 - 已超过评价期限"), true, Kind::form, ""}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

} // namespace
} // namespace quelbrin
