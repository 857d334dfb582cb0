// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/exchange.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {
namespace {

// Copies each character as one byte.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

using namespace std::string_literals;

// The eight texts are marker, url, method, proxy, proxy user, proxy password, referrer and body,
// and an empty field still has its zero byte; a default request carries the marker seen at the
// start.
TEST(FetchExchange, RequestIsEightZeroTerminatedTexts) {
    FetchExchange exchange;
    FetchRequest request;
    request.url = "https://i.market.test/my_taobao.htm";
    request.method = "GET";
    request.referrer = "r";
    exchange.writeRequest(request);
    EXPECT_EQ(exchange.data(), bytesOf("Tarnlic\0https://i.market.test/my_taobao.htm\0GET\0\0\0\0r\0\0"s));
}

// After the marker and headers comes a 4-byte little-endian length (03 00 00 00) with the raw
// body, so the body may hold zeros; status follows as decimal text, then the address.
TEST(FetchExchange, ResultIsMarkerHeadersLengthAndBodyThenStatusAndAddress) {
    FetchExchange exchange;
    exchange.writeResult(
        {std::string(fetchResultMarker), "HTTP/1.1 200 OK\r\n", bytesOf("a\0b"s), 200, "https://x/y"});
    EXPECT_EQ(exchange.data(), bytesOf("Tarnlic_OK\0HTTP/1.1 200 OK\r\n\0\x03\0\0\0a\0b200\0https://x/y\0"s));
}

// A missing status reads 0 with an empty address, and so does a status text such as "2x0".
TEST(FetchExchange, ResultWithoutStatusReadsStatusZero) {
    FetchExchange exchange;
    exchange.assign(bytesOf("Tarnlic_OK\0h\0\x01\0\0\0a"s));
    const FetchResult result = exchange.readResult();
    EXPECT_EQ(result.body, bytesOf("a"s));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.address, "");
    exchange.assign(bytesOf("Tarnlic_OK\0h\0\x01\0\0\0a2x0\0"s));
    EXPECT_EQ(exchange.readResult().status, 0);
}

// Round-trips every field of the request.
TEST(FetchExchange, RecordsRoundTrip) {
    FetchExchange exchange;
    const FetchRequest request{"Tarnlic", "u", "POST", "proxy:8080", "user", "pw", "ref", "a=1&b=2"};
    exchange.writeRequest(request);
    const FetchRequest back = exchange.readRequest();
    EXPECT_EQ(back.marker, request.marker);
    EXPECT_EQ(back.url, request.url);
    EXPECT_EQ(back.method, request.method);
    EXPECT_EQ(back.proxy, request.proxy);
    EXPECT_EQ(back.proxyUser, request.proxyUser);
    EXPECT_EQ(back.proxyPassword, request.proxyPassword);
    EXPECT_EQ(back.referrer, request.referrer);
    EXPECT_EQ(back.body, request.body);

    // 70000 bytes need more than two length bytes, and i*7 cut to a byte varies the content, with
    // a zero when i is 0.
    Bytes body(70000);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<std::uint8_t>(i * 7);
    }
    // The worker replaces the request by its result at the start of the stream.
    exchange.writeResult({"Tarnlic_OK", "h: 1", body, 404, "https://login.market.test/a"});
    const FetchResult result = exchange.readResult();
    EXPECT_EQ(result.marker, "Tarnlic_OK");
    EXPECT_EQ(result.headers, "h: 1");
    EXPECT_EQ(result.body, body);
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(result.address, "https://login.market.test/a");
}

// clear empties the stream, so every read afterwards is empty.
TEST(FetchExchange, EmptyOrClearedStreamReadsEmpty) {
    FetchExchange exchange;
    exchange.writeRequest(FetchRequest{});
    exchange.clear();
    const FetchResult result = exchange.readResult();
    EXPECT_EQ(result.marker, "");
    EXPECT_EQ(result.headers, "");
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(exchange.readRequest().marker, "");
}

// writeText keeps only the part before the first zero, since the second read gives "next" rather
// than "cd"; rewind goes back to the start so the texts can be read, and a read past the end gives
// "".
TEST(FetchExchange, ATextEndsAtItsFirstZeroByte) {
    FetchExchange exchange;
    exchange.writeText("ab\0cd"s);
    exchange.writeText("next");
    exchange.rewind();
    EXPECT_EQ(exchange.readText(), "ab");
    EXPECT_EQ(exchange.readText(), "next");
    EXPECT_EQ(exchange.readText(), "");
}

// A last text with no zero byte reads to the end of the stream.
TEST(FetchExchange, TextAtTheEndWithoutItsZeroByteReadsToTheEnd) {
    FetchExchange exchange;
    exchange.assign(bytesOf("Tarnlic_OK\0hea"s));
    EXPECT_EQ(exchange.readText(), "Tarnlic_OK");
    EXPECT_EQ(exchange.readText(), "hea");
    EXPECT_EQ(exchange.readText(), "");
    EXPECT_TRUE(exchange.readBytes().empty());
}

struct BrokenBodyCase {
    const char* name;
    std::string stream;
    std::string body;
};

class BrokenResultBodies : public testing::TestWithParam<BrokenBodyCase> {};

// A length that is missing, short or beyond the stream gives an empty body rather than part of it,
// and leaves nothing for the reads that follow.
TEST_P(BrokenResultBodies, GiveNoBytesRatherThanPartOfThem) {
    FetchExchange exchange;
    exchange.assign(bytesOf(GetParam().stream));
    const FetchResult result = exchange.readResult();
    EXPECT_EQ(result.marker, "Tarnlic_OK");
    EXPECT_EQ(result.headers, "h");
    EXPECT_EQ(result.body, bytesOf(GetParam().body));
    EXPECT_TRUE(exchange.readBytes().empty());
    EXPECT_EQ(exchange.readText(), "");
}

std::string brokenBodyCaseName(const testing::TestParamInfo<BrokenBodyCase>& param) {
    return param.param.name;
}

// The huge length is split from "ab" so that the \x escape does not take in a and b as hex digits.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenResultBodies,
    testing::Values(BrokenBodyCase{"noLength", "Tarnlic_OK\0h\0"s, ""},
                    BrokenBodyCase{"shortLength", "Tarnlic_OK\0h\0\x02\0"s, ""},
                    BrokenBodyCase{"lengthBeyondStream", "Tarnlic_OK\0h\0\x05\0\0\0abcd"s, ""},
                    BrokenBodyCase{"hugeLength",
                                   "Tarnlic_OK\0h\0\xFF\xFF\xFF\xFF"
                                   "ab"s,
                                   ""},
                    BrokenBodyCase{"exactLength", "Tarnlic_OK\0h\0\x04\0\0\0abcd"s, "abcd"},
                    BrokenBodyCase{"extraAfterBody", "Tarnlic_OK\0h\0\x01\0\0\0a"s, "a"}),
    brokenBodyCaseName);

} // namespace
} // namespace quelbrin
