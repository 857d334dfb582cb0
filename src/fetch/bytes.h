// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelbrin {

// A length-counted byte array that may hold zero bytes. Empty is the failure value of a fetch.
using Bytes = std::vector<std::uint8_t>;

// The most a picture from outside may take, downloaded or decoded; an avatar is shown at 80 x 80.
inline constexpr std::size_t maxPictureBytes = std::size_t{4} * 1024 * 1024;

} // namespace quelbrin
