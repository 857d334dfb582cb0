// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/decode.h"

namespace quelbrin {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

struct SequenceRule {
    int continuations = 0;      // bytes after the lead byte
    std::uint8_t secondLow = 0; // the second byte's range is narrower for some lead bytes
    std::uint8_t secondHigh = 0;
};

// The well-formed UTF-8 sequences by their lead byte; continuations 0 marks a byte that never starts one.
SequenceRule ruleFor(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {2, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {2, 0x80, 0x9F}; // no surrogates
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {3, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {3, 0x80, 0x8F}; // nothing above U+10FFFF
    }
    return {};
}

} // namespace

std::string utf8ToLocalText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead == 0) {
            break;
        }
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        const SequenceRule rule = ruleFor(lead);
        // The maximal subpart: as many bytes as still could begin a well-formed sequence.
        std::size_t end = i + 1;
        for (int k = 0; k < rule.continuations && end < bytes.size(); ++k) {
            const std::uint8_t low = k == 0 ? rule.secondLow : std::uint8_t{0x80};
            const std::uint8_t high = k == 0 ? rule.secondHigh : std::uint8_t{0xBF};
            if (bytes[end] < low || bytes[end] > high) {
                break;
            }
            ++end;
        }
        if (rule.continuations > 0 && end - i == static_cast<std::size_t>(rule.continuations) + 1) {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), end - i);
        } else {
            text += replacementCharacter; // one per maximal subpart, as Windows and ICU do
        }
        i = end;
    }
    return text;
}

} // namespace quelbrin
