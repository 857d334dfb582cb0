// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/fetchpage.h"

#include "localserver.h"
#include "quelbrin/buildconfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace quelbrin {
namespace {

using namespace std::chrono_literals;
using Headers = std::multimap<std::string, std::string>;
using test::LocalServer;

// The exact User-Agent fetchPage must send. The header checks below compare it character for
// character, so any change to what fetchPage sends must be made here too.
const std::string userAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Turns a returned byte buffer into a std::string so it can be compared with literals. An empty
// Bytes gives "", which is how these tests see a failed fetch.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Routes shared by the FetchPage fixture and the worker tests, each giving one outcome: a page
// with an extra header, a POST whose body is recorded, a 404 with a body, a 200 with no body, a
// picture of a requested size, a 401 with a challenge, and any path under /nick/.
void pages(httplib::Server& server, LocalServer& self) {
    server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Shop", "open");
        res.set_content("hello", "text/html");
    });
    // The server notes each request before its body is read. This handler therefore passes the
    // body on through noteBody; without that call, seen().body stays empty for POSTs.
    server.Post("/page", [&self](const httplib::Request& req, httplib::Response& res) {
        self.noteBody(req);
        res.set_content("posted", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such order", "text/html");
    });
    // Status 200 with no content, so the tests can show that an empty body counts as a failure.
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    // The query sets the exact body length: bytes=4194305 gives 4194305 'p' characters. This lets
    // a test land one byte either side of a cap.
    server.Get("/picture", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.get_param_value("bytes")), 'p'), "image/png");
    });
    server.Get("/locked", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"shop\"");
        res.set_content("sign in first", "text/plain");
    });
    // A regex route, so any text after /nick/ matches; the test then checks the raw target that
    // arrived.
    server.Get(R"(/nick/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("nick", "text/plain");
    });
}

class FetchPage : public testing::Test {
protected:
    // Each test gets a fresh server, so seen() starts empty and the request counts are per test.
    LocalServer server{pages};
};

TEST_F(FetchPage, GetSendsExactlyTheClientHeaders) {
    std::string headers;
    const Bytes body = fetchPage(server.base() + "/page", {.headersOut = &headers});

    EXPECT_EQ(text(body), "hello");
    const auto seen = server.seen();
    // Exactly one request shows that fetchPage sent nothing before or after the GET.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/page");
    // The multimap must equal these three entries exactly, so any header fetchPage adds would fail
    // this check.
    EXPECT_EQ(seen[0].headers,
              (Headers{{"Host", server.hostPort()}, {"User-Agent", userAgent}, {"Accept", "*/*"}}));
    // The final response's header lines as received, without its status line.
    EXPECT_THAT(headers, testing::StartsWith("Content-Length: 5\r\n"));
    // Each header is checked with CRLF on both sides, so a partial name or value cannot match.
    EXPECT_THAT(headers, testing::HasSubstr("\r\nContent-Type: text/html\r\n"));
    EXPECT_THAT(headers, testing::HasSubstr("\r\nX-Shop: open\r\n"));
    EXPECT_THAT(headers, testing::Not(testing::HasSubstr("HTTP/1.1")));
}

TEST_F(FetchPage, PostSendsTheFormBodyWithItsContentTypeAndTheReferrer) {
    // The method is given in lower case here; the casing test below shows the comparison ignores
    // case.
    const Bytes body =
        fetchPage(server.base() + "/page",
                  {.method = "post", .referrer = "https://trade.example/list", .body = "a=1&b=%E4"});

    EXPECT_EQ(text(body), "posted");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "a=1&b=%E4");
    // Referer, Content-Type and Content-Length are added for this POST. 9 is the length of
    // "a=1&b=%E4", which goes out exactly as given, not decoded or re-encoded.
    EXPECT_EQ(seen[0].headers, (Headers{{"Host", server.hostPort()},
                                        {"User-Agent", userAgent},
                                        {"Accept", "*/*"},
                                        {"Referer", "https://trade.example/list"},
                                        {"Content-Type", "application/x-www-form-urlencoded"},
                                        {"Content-Length", "9"}}));
}

TEST_F(FetchPage, MethodIsPostInAnyCasingAndGetOtherwise) {
    // Only "post" in any casing yields POST. Empty, "get" and other verbs all fall back to GET,
    // and in those cases the body "x=1" is not sent.
    const std::pair<std::string, std::string> cases[] = {
        {"", "GET"},      {"get", "GET"},   {"PUT", "GET"},  {"DELETE", "GET"},
        {"post", "POST"}, {"Post", "POST"}, {"POST", "POST"}};
    // One server serves the whole loop, so each case inspects seen.back(), the request it just
    // caused.
    for (const auto& [given, sent] : cases) {
        fetchPage(server.base() + "/page", {.method = given, .body = "x=1"});
        const auto seen = server.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().method, sent) << "method " << given;
        EXPECT_EQ(seen.back().body, sent == "POST" ? "x=1" : "") << "method " << given;
    }
}

TEST_F(FetchPage, AddressWithoutLowerCaseSchemeGetsHttpInFront) {
    EXPECT_EQ(text(fetchPage(server.hostPort() + "/page")), "hello");
    // The test is case-sensitive: the prefix makes this address unusable.
    EXPECT_TRUE(fetchPage("HTTP://" + server.hostPort() + "/page").empty());
    // Only the first fetch reached the server; the upper-case address produced no request at all.
    EXPECT_EQ(server.seen().size(), 1u);
}

TEST_F(FetchPage, ErrorStatusWithBodyReturnsTheBody) {
    // A 404 is not a failure by itself; its body is returned just as a 200 body would be.
    EXPECT_EQ(text(fetchPage(server.base() + "/missing")), "no such order");
}

TEST_F(FetchPage, EmptyBodyFailsEvenWithStatus200) {
    // Filled in beforehand so the test can see that headersOut is cleared on failure, not left as
    // it was.
    std::string headers = "left over";
    EXPECT_TRUE(fetchPage(server.base() + "/empty", {.headersOut = &headers}).empty());
    EXPECT_EQ(headers, "");
    EXPECT_EQ(server.seen().size(), 1u);
}

TEST_F(FetchPage, ABodyPastTheCallersCapFails) {
    FetchOptions picture;
    picture.maxBodyBytes = maxPictureBytes;
    // These checks hold with maxPictureBytes equal to 4194304. A body exactly at the cap comes
    // back whole; one byte more gives an empty result.
    EXPECT_EQ(fetchPage(server.base() + "/picture?bytes=4194304", picture).size(), maxPictureBytes);
    EXPECT_TRUE(fetchPage(server.base() + "/picture?bytes=4194305", picture).empty());
    // Without maxBodyBytes set, the default cap is larger, so the same 4194305-byte picture is
    // returned whole.
    EXPECT_EQ(fetchPage(server.base() + "/picture?bytes=4194305").size(), maxPictureBytes + 1);
}

TEST(FetchPageRefused, ClosedPortFails) {
    int port = 0;
    {
        // The server lives only inside this block. Its port was free a moment ago and nothing
        // listens on it now, so the fetch must fail to connect.
        LocalServer gone([](httplib::Server&) {});
        port = gone.port();
    }
    EXPECT_TRUE(fetchPage("http://127.0.0.1:" + std::to_string(port) + "/page").empty());
}

TEST_F(FetchPage, OffersNoCredentialsWhenNoneAreBuiltIn) {
    // The test only applies when the build sets no credentials.
    if (!build::httpAuthUser.empty())
        GTEST_SKIP() << "this build offers credentials";
    EXPECT_EQ(text(fetchPage(server.base() + "/locked")), "sign in first");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The 401 challenge gets no Authorization header. Exactly one request also shows there was no
    // retry with credentials.
    EXPECT_EQ(seen[0].headers.count("Authorization"), 0u);
}

TEST_F(FetchPage, AddressTextIsSentPercentEncodedAsUtf8) {
    // The address mixes non-ASCII text, a raw space and an already-encoded %20.
    EXPECT_EQ(text(fetchPage(server.base() + "/nick/旺旺 shop%20x")), "nick");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    // Non-ASCII text goes out as percent-encoded UTF-8 bytes and the raw space as %20. The
    // existing %20 stays as it is instead of becoming %2520.
    EXPECT_EQ(seen[0].target, "/nick/%E6%97%BA%E6%97%BA%20shop%20x");
}

TEST(FetchPageProxy, ProxyAndItsCredentialsAreUsed) {
    // The proxy answers every path. The .invalid host cannot resolve, so only a request sent
    // through the proxy can succeed.
    LocalServer proxy([](httplib::Server& server) {
        server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("via proxy", "text/plain");
        });
    });
    const Bytes body =
        fetchPage("http://shop.invalid/item?id=3",
                  {.proxy = proxy.hostPort(), .proxyUser = "agent", .proxyPassword = "s3cret"});

    EXPECT_EQ(text(body), "via proxy");
    const auto seen = proxy.seen();
    ASSERT_EQ(seen.size(), 1u);
    // A request through an HTTP proxy carries the absolute URL as its target, and that is what the
    // proxy receives.
    EXPECT_EQ(seen[0].target, "http://shop.invalid/item?id=3");
    // The expected Basic value is a fixed literal, so it must match what fetchPage builds from
    // proxyUser and proxyPassword.
    EXPECT_THAT(seen[0].headers,
                testing::Contains(testing::Pair("Proxy-Authorization", "Basic YWdlbnQ6czNjcmV0")));
}

TEST_F(FetchPage, ProxyUserWithoutProxyIsIgnored) {
    // With no proxy set, the proxy credentials are ignored and the request goes straight to the
    // server.
    EXPECT_EQ(text(fetchPage(server.base() + "/page", {.proxyUser = "agent", .proxyPassword = "s3cret"})),
              "hello");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers.count("Proxy-Authorization"), 0u);
}

// A server that answers its slow route only when the test lets it, or after a minute.
class SlowServer : public testing::Test {
protected:
    // The handler reaches the fixture's own server member, so it can block for up to 60 seconds or
    // until releaseStalls is called.
    LocalServer server{[this](httplib::Server& s) {
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            server.stallAtMost(60s);
            res.set_content("late", "text/plain");
        });
    }};
};

TEST_F(SlowServer, TimeOutGivesFailureAfterTheSetSecondsWhileEventsKeepFlowing) {
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    QTimer ticker;
    // The ticker only fires if fetchPage's wait runs the Qt event loop. Each tick records the time
    // at which it was handled.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
    ticker.start(50);
    // The clock starts right before the fetch, so tick times count from the start of the call.
    clock.start();
    std::string headers = "left over";

    const Bytes body = fetchPage(server.base() + "/slow", {.timeoutSeconds = 2, .headersOut = &headers});
    const qint64 elapsed = clock.elapsed();

    EXPECT_TRUE(body.empty());
    EXPECT_EQ(headers, "");
    // The lower bound shows the 2-second timeout was kept; the upper bound leaves room for slow
    // machines.
    EXPECT_GE(elapsed, 2000);
    EXPECT_LT(elapsed, 10000);
    // The wait dispatched events all along, not just at its end.
    ASSERT_GE(ticks.size(), 5u);
    // Adding the end time counts the gap between the last tick and the return, and starting
    // longestGap at the first tick counts the gap before it. Ticks at 50, 100, ... 2000 and an end
    // at 2010 give a longest gap near 50 ms.
    ticks.push_back(elapsed);
    qint64 longestGap = ticks.front();
    for (std::size_t i = 1; i < ticks.size(); ++i)
        longestGap = std::max(longestGap, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longestGap, 1000);
}

TEST_F(SlowServer, UserInputStartsTheTimeOutAfresh) {
    // The key events only need to pass through the event loop during the wait; the target does
    // nothing with them.
    QObject target;
    QElapsedTimer clock;
    QTimer typist;
    int keys = 0;
    // A key every half second for three seconds, then silence.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        // A posted event is delivered only while the event loop runs, which here means inside
        // fetchPage's wait.
        QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        // Six keys, 500 ms apart, put the last one near 3000 ms. A 2-second timeout restarted then
        // ends near 5000 ms, and the 4500 bound allows for timer jitter.
        if (++keys == 6)
            typist.stop();
    });
    typist.start(500);
    clock.start();

    const Bytes body = fetchPage(server.base() + "/slow", {.timeoutSeconds = 2});
    const qint64 elapsed = clock.elapsed();

    EXPECT_TRUE(body.empty());
    EXPECT_EQ(keys, 6);
    // The last key came at about 3 s, so the time-out ran out at about 5 s rather than at 2 s.
    EXPECT_GE(elapsed, 4500);
    EXPECT_LT(elapsed, 15000);
}

TEST_F(SlowServer, AnswerWithinTheTimeOutIsReturned) {
    // The timer fires inside fetchPage's wait after 300 ms and frees the stalled handler, well
    // within the 20-second timeout.
    QTimer::singleShot(300, [this] { server.releaseStalls(); });
    EXPECT_EQ(text(fetchPage(server.base() + "/slow", {.timeoutSeconds = 20})), "late");
}

TEST_F(SlowServer, FiftyFetchesTimeOutWhileTheirWorkersAreBusy) {
    // Each fetch starts the next from inside its own wait, so all fifty workers run side by side.
    std::vector<Bytes> results;
    // Each level schedules the next with a zero-delay timer. That timer fires inside the wait of
    // the fetchPage call below it, so level 50 starts while the 49 before it are still waiting.
    std::function<void(int)> fetchNested = [&](int depth) {
        if (depth < 50)
            QTimer::singleShot(0, [&, depth] { fetchNested(depth + 1); });
        // Results are pushed as calls return, innermost first.
        results.push_back(fetchPage(server.base() + "/slow", {.timeoutSeconds = 1}));
    };
    QElapsedTimer clock;
    clock.start();
    fetchNested(1);

    // Fifty one-second timeouts finish far sooner side by side than the fifty seconds they would
    // take one after another.
    EXPECT_LT(clock.elapsed(), 30000);
    ASSERT_EQ(results.size(), 50u);
    EXPECT_TRUE(std::all_of(results.begin(), results.end(), [](const Bytes& b) { return b.empty(); }));
    // Answers now reach workers whose callers have gone; the next fetch is unaffected.
    server.releaseStalls();
    EXPECT_EQ(text(fetchPage(server.base() + "/slow", {.timeoutSeconds = 20})), "late");
}

TEST(FetchWorker, RequestWithoutItsMarkerIsLeftUntouched) {
    FetchExchange exchange;
    FetchRequest request;
    // A marker other than the default. The worker then returns 0 and leaves the exchange's bytes
    // exactly as they were.
    request.marker = "Tarnlix";
    request.url = "http://127.0.0.1:9/";
    exchange.writeRequest(request);
    const Bytes before = exchange.data();

    EXPECT_EQ(fetchWorker(&exchange, {}), 0u);
    EXPECT_EQ(exchange.data(), before);
    // A null exchange also gives 0.
    EXPECT_EQ(fetchWorker(nullptr, {}), 0u);
}

TEST(FetchWorker, FailedRequestLeavesAnEmptyExchange) {
    LocalServer server(pages);
    FetchExchange exchange;
    FetchRequest request;
    // The request keeps its default marker here, so the worker acts on it.
    request.url = server.base() + "/empty";
    exchange.writeRequest(request);

    // The empty 200 body fails, and the failure empties the exchange instead of leaving the
    // request in it.
    EXPECT_EQ(fetchWorker(&exchange, {}), 0u);
    EXPECT_TRUE(exchange.data().empty());

    request.url = server.base() + "/page";
    // The same exchange is reused after the failure emptied it.
    exchange.writeRequest(request);
    // 1 means success; the result then carries the marker Tarnlic_OK and the page body.
    EXPECT_EQ(fetchWorker(&exchange, {}), 1u);
    const FetchResult result = exchange.readResult();
    EXPECT_EQ(result.marker, "Tarnlic_OK");
    EXPECT_EQ(text(result.body), "hello");
}

} // namespace
} // namespace quelbrin
