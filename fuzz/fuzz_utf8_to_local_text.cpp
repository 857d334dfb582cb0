// SPDX-License-Identifier: GPL-3.0-or-later
// utf8ToLocalText turns every fetched page into text.
#include "fetch/decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A strict check of the output: well-formed UTF-8 with no zero byte.
bool wellFormed(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (b == 0) {
            return false;
        } else if (b < 0x80) {
            n = 1;
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
            cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
            cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (i + n > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3Fu);
        }
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = quelbrin::utf8ToLocalText(std::span(data, size));
    const void* zero = std::memchr(data, 0, size);
    const std::size_t untilZero =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
    // Nothing but replacement characters is added (3 bytes for at most 1 byte each), no zero byte
    // shows, and input that is well formed up to its first zero byte comes out unchanged.
    if (!wellFormed(text) || text.size() > 3 * untilZero) {
        std::abort();
    }
    const std::string prefix(reinterpret_cast<const char*>(data), untilZero);
    if (wellFormed(prefix) && text != prefix) {
        std::abort();
    }
    return 0;
}
