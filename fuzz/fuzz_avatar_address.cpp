// SPDX-License-Identifier: GPL-3.0-or-later
// avatarAddress rewrites the picture path, id and nick read from the account page.
#include "market/addresses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input holds the three texts separated by zero bytes.
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t end = rest.find('\0');
        part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::string address = quelbrin::avatarAddress(parts[0], parts[1], parts[2]);
    if (address.rfind("https://", 0) != 0) {
        std::abort();
    }
    return 0;
}
