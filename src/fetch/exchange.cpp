// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/exchange.h"

#include <algorithm>
#include <cstdint>

namespace quelbrin {

// The text is cut at its first zero byte so that the terminator written after it is the only zero
// byte in the field.
void FetchExchange::writeText(std::string_view text) {
    // A text ends at its first zero byte; anything after it could not be read back as this field.
    text = text.substr(0, text.find('\0'));
    data_.insert(data_.end(), text.begin(), text.end());
    data_.push_back(0);
}

void FetchExchange::writeBytes(const Bytes& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // The length is written low byte first. For example, 300 bytes give 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        data_.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    data_.insert(data_.end(), bytes.begin(), bytes.begin() + length);
}

// The read position is clamped to the stream's size. A text without a terminator takes everything
// to the end, and the position is then left at the end rather than past it.
std::string FetchExchange::readText() {
    const auto from = data_.begin() + static_cast<std::ptrdiff_t>(std::min(readPos_, data_.size()));
    const auto zero = std::find(from, data_.end(), std::uint8_t{0});
    std::string text(from, zero);
    readPos_ = static_cast<std::size_t>(zero - data_.begin()) + (zero == data_.end() ? 0 : 1);
    return text;
}

Bytes FetchExchange::readBytes() {
    // Fewer than 4 bytes left for the length moves the position to the end, so every later read
    // comes back empty.
    if (readPos_ > data_.size() || data_.size() - readPos_ < 4) {
        readPos_ = data_.size();
        return {};
    }
    std::uint32_t length = 0;
    // The bytes are read low byte first, matching writeBytes. For example, 03 00 00 00 followed by
    // "abc" gives those 3 bytes.
    for (int k = 0; k < 4; ++k) {
        length |= static_cast<std::uint32_t>(data_[readPos_ + static_cast<std::size_t>(k)]) << (8 * k);
    }
    readPos_ += 4;
    // A length beyond the stream means a broken record: no bytes rather than part of them.
    if (length > data_.size() - readPos_) {
        readPos_ = data_.size();
        return {};
    }
    const auto from = data_.begin() + static_cast<std::ptrdiff_t>(readPos_);
    Bytes bytes(from, from + length);
    readPos_ += length;
    return bytes;
}

void FetchExchange::clear() {
    data_.clear();
    readPos_ = 0;
}

// Each record is written at the start of the stream and read back from its start.
void FetchExchange::writeRequest(const FetchRequest& request) {
    clear();
    for (const std::string* field :
         {&request.marker, &request.url, &request.method, &request.proxy, &request.proxyUser,
          &request.proxyPassword, &request.referrer, &request.body}) {
        writeText(*field);
    }
}

FetchRequest FetchExchange::readRequest() {
    // Fields are read in the same order as writeRequest writes them. Any field past the end of the
    // stream reads empty.
    rewind();
    FetchRequest request;
    for (std::string* field :
         {&request.marker, &request.url, &request.method, &request.proxy, &request.proxyUser,
          &request.proxyPassword, &request.referrer, &request.body}) {
        *field = readText();
    }
    return request;
}

void FetchExchange::writeResult(const FetchResult& result) {
    clear();
    writeText(result.marker);
    writeText(result.headers);
    writeBytes(result.body);
    writeText(std::to_string(result.status));
    writeText(result.address);
}

FetchResult FetchExchange::readResult() {
    rewind();
    FetchResult result;
    result.marker = readText();
    result.headers = readText();
    result.body = readBytes();
    // Only decimal digits are accepted. "200" gives 200, while "20x" or an empty text gives 0. The
    // check runs before each digit is added, so values up to 999999 pass and a seventh digit gives
    // 0.
    const std::string status = readText();
    result.status = 0;
    for (const char c : status) {
        if (c < '0' || c > '9' || result.status > 99999) {
            result.status = 0;
            break;
        }
        result.status = result.status * 10 + (c - '0');
    }
    result.address = readText();
    return result;
}

} // namespace quelbrin
