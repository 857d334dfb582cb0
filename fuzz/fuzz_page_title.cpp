// SPDX-License-Identifier: GPL-3.0-or-later
// readPageTitle reads the rating result page.
#include "market/readers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> title = quelbrin::readPageTitle(html);
    // A title that was read must appear verbatim between upper-case TITLE tags; when nothing is
    // read, the page only has to be handled without a crash.
    if (title && html.find("<TITLE>" + *title + "</TITLE>") == std::string_view::npos) {
        std::abort();
    }
    return 0;
}
