// SPDX-License-Identifier: GPL-3.0-or-later
// classifyRatingPage reads every page a rating batch meets.
#include "market/addresses.h"
#include "market/ratingpages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The address, a zero byte, then the page; the first byte says whether the load succeeded.
    if (size == 0)
        return 0;
    const bool loaded = (data[0] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t end = rest.find('\0');
    const std::string_view address = rest.substr(0, end);
    const std::string_view html = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const quelbrin::RatingPageAnswer answer = quelbrin::classifyRatingPage(address, html, loaded);
    // Only a page that loaded can confirm a rating, and only by the success title.
    if (answer.kind == quelbrin::RatingPageAnswer::Kind::success &&
        (!loaded || answer.title != quelbrin::ratingSuccessTitle))
        std::abort();
    // After a submit the same holds, and nothing is ever taken for a form again.
    const quelbrin::RatingPageAnswer after = quelbrin::classifySubmitAnswer(address, html, loaded);
    if ((after.kind == quelbrin::RatingPageAnswer::Kind::success &&
         (!loaded || after.title != quelbrin::ratingSuccessTitle)) ||
        after.kind == quelbrin::RatingPageAnswer::Kind::form)
        std::abort();
    return 0;
}
