// SPDX-License-Identifier: GPL-3.0-or-later
// stripScheme reads the address the browser reports.
#include "market/readers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    const std::string rest = quelbrin::stripScheme(address);
    const std::size_t scheme = address.find("://");
    // The result is always a part of the address right after its first "://".
    if (scheme == std::string_view::npos ? !rest.empty() : address.substr(scheme + 3, rest.size()) != rest) {
        std::abort();
    }
    return 0;
}
