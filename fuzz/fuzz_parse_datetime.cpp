// SPDX-License-Identifier: GPL-3.0-or-later
// parseDateTime reads a deal time scraped from a page.
#include "datetime/datetime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quelbrin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DateTime value = parseDateTime(text);
    // Whatever reads must be a real date in range, or exactly the failure value.
    if (value.value != minDateTime.value &&
        (compareDateTime(value, minDateTime) < 0 || value.value > maxDateTime.value + 1.0)) {
        std::abort();
    }
    (void)daysBetween(value, currentDateTime());
    return 0;
}
