// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/wireaddress.h"

#include <cctype>

namespace quelbrin {
namespace {

bool isUrlCharacter(unsigned char c) {
    if (std::isalnum(c))
        return true;
    constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=";
    return c != 0 && others.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string toWireAddress(std::string_view address) {
    std::size_t start = 0;
    const auto scheme = address.find("://");
    if (scheme != std::string_view::npos && address.find_first_of("/?#") > scheme) {
        start = address.find_first_of("/?#", scheme + 3);
        if (start == std::string_view::npos)
            return std::string(address);
    }
    constexpr char hex[] = "0123456789ABCDEF";
    std::string wire(address.substr(0, start));
    wire.reserve(address.size() + address.size() / 2);
    for (std::size_t i = start; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        const bool escape =
            c == '%' && i + 2 < address.size() && isHex(address[i + 1]) && isHex(address[i + 2]);
        if (escape || isUrlCharacter(c)) {
            wire += static_cast<char>(c);
        } else {
            wire += '%';
            wire += hex[c >> 4];
            wire += hex[c & 0x0F];
        }
    }
    return wire;
}

} // namespace quelbrin
