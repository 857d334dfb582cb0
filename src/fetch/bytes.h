#pragma once
#include <cstdint>
#include <vector>

namespace quelbrin {

// A length-counted byte array that may hold zero bytes. Empty is the failure value of a fetch.
using Bytes = std::vector<std::uint8_t>;

} // namespace quelbrin
