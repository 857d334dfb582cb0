// SPDX-License-Identifier: GPL-3.0-or-later
// readSellerIdentity reads the fetched account page.
#include "market/readers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::optional<quelbrin::SellerIdentity> identity = quelbrin::readSellerIdentity(page);
    // Each field must appear in the page in its own setting: the avatar path after "//" in an img
    // src, and the nick and the id each as a quoted value attribute.
    if (identity && (page.find("<img src=\"//" + identity->avatarPath + "\"") == std::string_view::npos ||
                     page.find("value=\"" + identity->nick + "\"") == std::string_view::npos ||
                     page.find("value=\"" + identity->id + "\"") == std::string_view::npos)) {
        std::abort();
    }
    return 0;
}
