// SPDX-License-Identifier: GPL-3.0-or-later
// readDealTime reads the fetched order detail page; the deal time then goes through parseDateTime.
#include "datetime/datetime.h"
#include "market/readers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> deal = quelbrin::readDealTime(page);
    if (deal) {
        if (page.find("class=\"confirm-time\">" + *deal + "</span>") == std::string_view::npos) {
            std::abort();
        }
        (void)quelbrin::parseDateTime(*deal);
    }
    return 0;
}
