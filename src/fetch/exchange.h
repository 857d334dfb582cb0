// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte record a fetch and its worker hand each other: texts end in a zero byte, byte fields
// are a 32-bit little-endian length and the bytes.
#include "fetch/bytes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quelbrin {

inline constexpr std::string_view fetchRequestMarker = "Tarnlic";
inline constexpr std::string_view fetchResultMarker = "Tarnlic_OK";

struct FetchRequest {
    std::string marker{fetchRequestMarker};
    std::string url;
    std::string method;
    std::string proxy;
    std::string proxyUser;
    std::string proxyPassword;
    std::string referrer;
    std::string body;
};

struct FetchResult {
    std::string marker{fetchResultMarker};
    std::string headers;
    Bytes body;
    // After the record's own fields, so a reader that stops at the body still reads it.
    int status = 0;      // the last response's HTTP status
    std::string address; // where the body came from, after redirects
};

class FetchExchange {
public:
    void writeText(std::string_view text);
    void writeBytes(const Bytes& bytes);
    // At the end of the stream a text reads empty and a byte field reads as no bytes.
    std::string readText();
    Bytes readBytes();
    void rewind() { readPos_ = 0; }
    // Replaces the whole stream with bytes written elsewhere; reading starts again from the start.
    void assign(Bytes data) {
        data_ = std::move(data);
        readPos_ = 0;
    }
    void clear();
    const Bytes& data() const { return data_; }

    void writeRequest(const FetchRequest& request);
    FetchRequest readRequest();
    void writeResult(const FetchResult& result);
    FetchResult readResult();

private:
    Bytes data_;
    std::size_t readPos_ = 0;
};

} // namespace quelbrin
