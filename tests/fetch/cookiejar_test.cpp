// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/cookiejar.h"

#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "localserver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace quelbrin {
namespace {

using test::LocalServer;
using testing::ElementsAre;
using testing::HasSubstr;

// Copies the bytes into a string unchanged, zeros included.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Answers each request with the cookies it carried; /give/<name>=<value> also sets one.
void cookiePages(httplib::Server& server) {
    // ".*" matches every path; "/give/" is 6 characters, so "/give/fresh=f1" sets "fresh=f1;
    // Path=/".
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        if (req.path.starts_with("/give/"))
            res.set_header("Set-Cookie", req.path.substr(6) + "; Path=/");
        // With no Cookie header the answer is just "cookies:".
        res.set_content("cookies:" + req.get_header_value("Cookie"), "text/plain");
    });
}

// A line is domain, subdomain flag, path, secure flag, expiry and name and value, all tab
// separated, with HttpOnly cookies prefixed "#HttpOnly_"; a cookie that is not host-only gets a
// leading dot and TRUE, path defaults to "/" and expiry to 0, and a tab in the value, a newline in
// the name or an empty domain gives an empty line.
TEST(NetscapeCookieLine, EachKindOfCookieIsOneLine) {
    const std::pair<JarCookie, std::string> cases[] = {
        {{.domain = "trade.market.test", .httpOnly = true, .name = "sid", .value = "a b"},
         "#HttpOnly_trade.market.test\tFALSE\t/\tFALSE\t0\tsid\ta b"},
        {{.domain = ".market.test",
          .hostOnly = false,
          .path = "/rate",
          .secure = true,
          .expires = 2000000000,
          .name = "k",
          .value = ""},
         ".market.test\tTRUE\t/rate\tTRUE\t2000000000\tk\t"},
        {{.domain = "market.test", .hostOnly = false, .name = "k", .value = "v"},
         ".market.test\tTRUE\t/\tFALSE\t0\tk\tv"},
        {{.domain = "h", .name = "k", .value = "v\tw"}, ""},
        {{.domain = "h", .name = "bad\nname", .value = "v"}, ""},
        {{.domain = "", .name = "k", .value = "v"}, ""},
    };
    for (const auto& [cookie, line] : cases)
        EXPECT_EQ(netscapeCookieLine(cookie), line) << cookie.name;
}

TEST(CookieJar, BrowserCookieGoesWithBothKindsOfRequestToItsOwnHostOnly) {
    LocalServer server(cookiePages);
    auto& jar = CookieJar::instance();
    const JarCookie signIn{.domain = "127.0.0.1", .httpOnly = true, .name = "sid", .value = "s1"};
    const JarCookie elsewhere{.domain = ".market.example", .hostOnly = false, .name = "other", .value = "o1"};
    jar.addCookie(signIn);
    jar.addCookie(elsewhere);

    EXPECT_EQ(text(fetchPage(server.base() + "/check")), "cookies:sid=s1");
    EXPECT_EQ(text(readPage(server.base() + "/check")), "cookies:sid=s1");

    jar.removeCookie(signIn);
    jar.removeCookie(elsewhere);
    // After removal nothing is sent and no line of the jar still holds the sign-in cookie.
    EXPECT_EQ(text(fetchPage(server.base() + "/check")), "cookies:");
    EXPECT_EQ(text(readPage(server.base() + "/check")), "cookies:");
    for (const auto& line : jar.cookieLines())
        EXPECT_THAT(line, testing::Not(HasSubstr("\tsid\ts1")));
}

TEST(CookieJar, CookiesThatResponsesSetAreKeptAndReported) {
    LocalServer server(cookiePages);
    auto& jar = CookieJar::instance();
    // reported is touched only under this mutex, both in the listener and in the final checks.
    std::mutex mutex;
    std::vector<ResponseCookie> reported;
    jar.setResponseCookieListener([&](const std::vector<ResponseCookie>& cookies) {
        std::lock_guard guard(mutex);
        reported.insert(reported.end(), cookies.begin(), cookies.end());
    });

    // A cookie set on a fetchPage answer goes out with readPage, and the reverse holds for the
    // late cookie just below.
    fetchPage(server.base() + "/give/fresh=f1");
    EXPECT_EQ(text(readPage(server.base() + "/check")), "cookies:fresh=f1");
    readPage(server.base() + "/give/late=l1");
    const std::string both = text(fetchPage(server.base() + "/check"));
    EXPECT_THAT(both, HasSubstr("fresh=f1"));
    EXPECT_THAT(both, HasSubstr("late=l1"));

    // An empty listener stops the reports, so the unheard cookie makes no third entry.
    jar.setResponseCookieListener({});
    fetchPage(server.base() + "/give/unheard=u1");
    std::lock_guard guard(mutex);
    ASSERT_EQ(reported.size(), 2u);
    // Each report carries the request's address and the raw Set-Cookie value.
    EXPECT_EQ(reported[0].address, server.base() + "/give/fresh=f1");
    EXPECT_EQ(reported[0].setCookie, "fresh=f1; Path=/");
    EXPECT_EQ(reported[1].address, server.base() + "/give/late=l1");
    EXPECT_EQ(reported[1].setCookie, "late=l1; Path=/");
    // Domain and name are enough to remove each cookie the answers set from the shared jar.
    for (const char* name : {"fresh", "late", "unheard"})
        jar.removeCookie({.domain = "127.0.0.1", .name = name});
}

} // namespace
} // namespace quelbrin
