// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP outside the browser against the simulator: a redirect to plain http is not followed, and a body
// past the cap is a failed read, by both ways of reading.
#include "fetch/cookiejar.h"
#include "fetch/curlsetup.h"
#include "fetch/fetchpage.h"
#include "fetch/readpage.h"
#include "localserver.h"
#include "market/addresses.h"
#include "simulator.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace quelbrin {
namespace {

using test::FaultKind;
using test::Simulator;

using Reader = std::function<Bytes(const std::string&)>;

// Pairs a reading function with the name shown in test names, so each TEST_P runs once through
// fetchPage and once through readPage.
struct ReadWay {
    const char* name;
    Reader read;
};

// Names each instance for INSTANTIATE_TEST_SUITE_P. The names must be unique identifiers, which
// "fetchPage" and "readPage" are.
std::string readWayName(const testing::TestParamInfo<ReadWay>& param) {
    return param.param.name;
}

const ReadWay fetching{"fetchPage", [](const std::string& address) { return fetchPage(address); }};
const ReadWay reading{"readPage", [](const std::string& address) { return readPage(address); }};

// The seller signed in, as the browser would have fed the jar.
class SignedInSimulator : public testing::TestWithParam<ReadWay> {
protected:
    // Runs once for the whole suite: one simulator and one sign-in serve every test. The session
    // cookie goes into the shared CookieJar, where both ways of reading find it.
    static void SetUpTestSuite() {
        simulator = new Simulator();
        ASSERT_TRUE(simulator->running());
        const std::string nameValue = simulator->signIn();
        // signIn returns "name=value". Splitting at the first '=' keeps any later '=' as part of
        // the value.
        const auto equals = nameValue.find('=');
        ASSERT_NE(equals, std::string::npos);
        JarCookie session;
        // A leading dot with hostOnly false makes the cookie apply to every host under
        // market.test, not only one.
        session.domain = ".market.test";
        session.hostOnly = false;
        session.name = nameValue.substr(0, equals);
        session.value = nameValue.substr(equals + 1);
        CookieJar::instance().addCookie(session);
    }
    static void TearDownTestSuite() {
        delete simulator;
        simulator = nullptr;
    }
    // Each test starts with no faults and an empty log, so a fault added by one test cannot leak
    // into the next. It also needs at least one open order to build its detail address.
    void SetUp() override {
        ASSERT_TRUE(simulator->clearFaults());
        ASSERT_TRUE(simulator->clearLog());
        const auto open = simulator->openOrders("buyerRated");
        ASSERT_FALSE(open.empty());
        detail = orderDetailAddress(QueryKind::buyerRated, 1, open.front().number);
    }

    static Simulator* simulator;
    std::string detail;
};

Simulator* SignedInSimulator::simulator = nullptr;

TEST_P(SignedInSimulator, ReadsTheDetailPageWhenNothingIsWrong) {
    const Bytes body = GetParam().read(detail);
    EXPECT_NE(std::string(body.begin(), body.end()).find("confirm-time"), std::string::npos);
}

TEST_P(SignedInSimulator, RedirectToPlainHttpIsNotFollowed) {
    // count 1 makes only the first request to the route redirect.
    ASSERT_GE(
        simulator->addFault(
            {.route = "/trade/detail/trade_item_detail.htm", .kind = FaultKind::httpRedirect, .count = 1}),
        0);
    EXPECT_TRUE(GetParam().read(detail).empty());
    const auto log = simulator->requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().fault, "httpRedirect");
    // No logged request came in over plain http, so the redirect's target was never requested.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const auto& r) { return r.scheme == "http"; }));
}

TEST_P(SignedInSimulator, PaddedPagePastTheCapIsAFailedRead) {
    ASSERT_GE(simulator->addFault({.route = "/trade/detail/trade_item_detail.htm",
                                   .kind = FaultKind::huge,
                                   .bytes = maxBodyBytes + 1024}),
              0);
    EXPECT_TRUE(GetParam().read(detail).empty());
}

TEST_P(SignedInSimulator, PaddedPageUnderTheCapIsReadWhole) {
    // 1 MiB below the cap, so the padded page must come back at exactly this size.
    const std::size_t size = maxBodyBytes - 1024 * 1024;
    ASSERT_GE(simulator->addFault(
                  {.route = "/trade/detail/trade_item_detail.htm", .kind = FaultKind::huge, .bytes = size}),
              0);
    EXPECT_EQ(GetParam().read(detail).size(), size);
}

INSTANTIATE_TEST_SUITE_P(BothWays, SignedInSimulator, testing::Values(fetching, reading), readWayName);

TEST(BodyCap, WindowKeepsProcessingEventsWhileAnOversizedPageIsFetched) {
    Simulator simulator;
    ASSERT_TRUE(simulator.running());
    // Twice the cap, so the fetch spends a while reading before it gives up.
    ASSERT_GE(simulator.addFault({.route = "/trade/detail/trade_item_detail.htm",
                                  .kind = FaultKind::huge,
                                  .bytes = maxBodyBytes * 2}),
              0);
    int ticks = 0;
    QTimer ticker;
    // An interval of 0 fires whenever the loop is idle. At least two ticks show the loop ran
    // during the fetch, not only once at its end.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    // Without a session the detail page answers with the sign-in page, padded all the same.
    EXPECT_TRUE(fetchPage(orderDetailAddress(QueryKind::buyerRated, 1, "1")).empty());
    EXPECT_GE(ticks, 2);
}

// A body with no announced length that does not stop at the cap.
TEST(BodyCap, UnannouncedBodyPastTheCapIsAFailedRead) {
    // 4 MiB past the cap, sent chunked with no Content-Length, so the reader has to count the
    // bytes itself to stop.
    const std::size_t total = maxBodyBytes + 4 * 1024 * 1024;
    test::LocalServer server([total](httplib::Server& s) {
        s.Get("/endless", [total](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/html",
                                             [total](std::size_t offset, httplib::DataSink& sink) {
                                                 // offset is the number of bytes sent so far; once it
                                                 // reaches total, the stream ends.
                                                 if (offset >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // One shared 64 KiB piece, written again and again.
                                                 // A false return from write stops the provider.
                                                 static const std::string piece(64 * 1024, 'x');
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
    });
    EXPECT_TRUE(fetchPage(server.base() + "/endless").empty());
    EXPECT_TRUE(readPage(server.base() + "/endless").empty());
}

} // namespace
} // namespace quelbrin
