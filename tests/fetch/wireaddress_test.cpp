// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/wireaddress.h"

#include <gtest/gtest.h>

namespace quelbrin {
namespace {

// Each pair is an input and what toWireAddress must give. Non-ASCII bytes become UTF-8 percent
// escapes, and a valid escape is kept in its own case. A percent sign without two hex digits
// becomes %25. Reserved URL punctuation stays as it is, and the host is not touched.
TEST(WireAddress, BytesOutsideTheUrlCharacterSetAreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://trade.market.test/a/b?x=1&y=2#top", "https://trade.market.test/a/b?x=1&y=2#top"},
        {"https://rate.market.test/user?nick=旺旺", "https://rate.market.test/user?nick=%E6%97%BA%E6%97%BA"},
        {"http://h/a b\"c<d>", "http://h/a%20b%22c%3Cd%3E"},
        {"http://h/%E6%97%BA and %7e", "http://h/%E6%97%BA%20and%20%7e"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/%zz", "http://h/%25zz"},
        {"http://h/{x}|^`\\", "http://h/%7Bx%7D%7C%5E%60%5C"},
        {"http://h/-._~:@!$&'()*+,;=[]", "http://h/-._~:@!$&'()*+,;=[]"},
        {"http://h/tab\there", "http://h/tab%09here"},
        // The host is left to the client, which turns an international name into its wire form.
        {"http://旺旺.example/旺", "http://旺旺.example/%E6%97%BA"},
        {"http://host.only", "http://host.only"},
        {"trade.market.test/旺", "trade.market.test/%E6%97%BA"},
        {"", ""},
    };
    // The input is streamed into the failure message so that a mismatch names its case.
    for (const auto& [given, wire] : cases)
        EXPECT_EQ(toWireAddress(given), wire) << given;
}

} // namespace
} // namespace quelbrin
