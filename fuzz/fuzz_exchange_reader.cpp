// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange reader takes back whatever bytes the other side left in the stream.
#include "fetch/exchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quelbrin;
    FetchExchange exchange;
    exchange.assign(Bytes(data, data + size));
    const FetchResult result = exchange.readResult();
    const FetchRequest request = exchange.readRequest();
    if (result.marker.size() + result.headers.size() + result.body.size() > size ||
        request.marker != result.marker) {
        std::abort();
    }
    // What was read writes back and reads again the same.
    FetchExchange again;
    again.writeResult(result);
    const FetchResult back = again.readResult();
    if (back.marker != result.marker || back.headers != result.headers || back.body != result.body) {
        std::abort();
    }
    return 0;
}
