// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelbrin {
namespace {

// Views the string's bytes as the unsigned span that utf8ToLocalText takes.
std::string decode(std::string_view raw) {
    return utf8ToLocalText(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
}

// The UTF-8 bytes of U+FFFD, the replacement character.
#define FFFD "\xEF\xBF\xBD"

// name becomes the test's name through decodeCaseName.
struct DecodeCase {
    const char* name;
    std::string input;
    std::string expected;
};

class DecodeCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, Decodes) {
    EXPECT_EQ(decode(GetParam().input), GetParam().expected);
}

std::string decodeCaseName(const testing::TestParamInfo<DecodeCase>& param) {
    return param.param.name;
}

using namespace std::string_literals;

// Valid UTF-8 passes unchanged and a zero byte ends the text ("ab\0cd" gives "ab"); a truncated
// sequence becomes one replacement, while each byte of an overlong, surrogate or above-maximum
// sequence gets its own, for example E0 80 AF gives three; the s suffix keeps zeros in the string,
// and split literals stop a \x escape from swallowing the hex digit that follows, as with "A".
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCases,
    testing::Values(DecodeCase{"empty", "", ""},
                    DecodeCase{"ascii", "<html>\r\n</html>", "<html>\r\n</html>"},
                    DecodeCase{"chinese", "订单块", "订单块"},
                    DecodeCase{"fourByte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                    DecodeCase{"finalLatin1Range", "caf\xC3\xA9", "caf\xC3\xA9"},
                    DecodeCase{"zeroInTheMiddle", "ab\0cd"s, "ab"}, DecodeCase{"zeroFirst", "\0ab"s, ""},
                    DecodeCase{"truncatedThreeByte", "ab\xE8\xAE", "ab" FFFD},
                    DecodeCase{"truncatedFourByte", "a\xF0\x9F\x98", "a" FFFD},
                    DecodeCase{"truncatedAfterWhole", "\xE8\xAE\xA2\xE8", "订" FFFD},
                    DecodeCase{"truncatedThenAscii",
                               "\xE8\xAE"
                               "A",
                               FFFD "A"},
                    DecodeCase{"truncatedThenZero", "\xE8\xAE\0x"s, FFFD},
                    DecodeCase{"loneContinuations", "\x80\xBF", FFFD FFFD},
                    DecodeCase{"overlongTwoByte", "\xC0\xAF", FFFD FFFD},
                    DecodeCase{"overlongThreeByte", "\xE0\x80\xAF", FFFD FFFD FFFD},
                    DecodeCase{"surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                    DecodeCase{"aboveMaximum", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                    DecodeCase{"neverLeadBytes", "\xF5\xFF\xFE", FFFD FFFD FFFD},
                    // The maximal-subpart example of the Unicode standard (its chapter 3).
                    DecodeCase{"unicodeExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                               "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"}),
    decodeCaseName);

// first(5) ends after E8 AE, giving one replacement without reading A2 past the end; first(6)
// takes in A2 and gives the whole character.
TEST(Utf8ToLocalText, StopsAtTheEndOfTheInputNotOfTheBuffer) {
    const std::string buffer = "abc\xE8\xAE\xA2tail";
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                            buffer.size());
    EXPECT_EQ(utf8ToLocalText(all.first(5)), "abc" FFFD);
    EXPECT_EQ(utf8ToLocalText(all.first(6)), "abc订");
    EXPECT_EQ(utf8ToLocalText(all.first(0)), "");
}

} // namespace
} // namespace quelbrin
