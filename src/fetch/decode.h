// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace quelbrin {

// Response bytes as local text (UTF-8 here): broken sequences become U+FFFD, and the text stops at
// the first zero byte and at the end of the input.
std::string utf8ToLocalText(std::span<const std::uint8_t> bytes);

} // namespace quelbrin
