// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/pcxreader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quelbrin {

namespace {

constexpr int headerSize = 128;
constexpr int paletteSize = 769;
// The longest run one two-byte code yields.
constexpr long long longestRun = 0x3F;

int word(const QByteArray& bytes, int at) {
    return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

std::uint8_t byteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

constexpr int headerPaletteAt = 16;
constexpr int headerPaletteSize = 48;
// Version 2.8 without a palette: the picture was drawn in the card's own colours.
constexpr int versionWithoutPalette = 3;

// The 16 colours the header carries, as the picture's EGA palette.
QRgb headerColour(const QByteArray& bytes, int index) {
    const int at = headerPaletteAt + 3 * index;
    return qRgb(byteAt(bytes, at), byteAt(bytes, at + 1), byteAt(bytes, at + 2));
}

bool headerPaletteEmpty(const QByteArray& bytes) {
    for (int i = headerPaletteAt; i < headerPaletteAt + headerPaletteSize; ++i)
        if (byteAt(bytes, i) != 0)
            return false;
    return true;
}

// The colours an EGA card starts with, which a file without a palette was drawn in.
constexpr std::array<QRgb, 16> egaDefaultPalette{
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

// Decodes the run-length data of every scan line; false when the data ends early.
bool unpack(const QByteArray& bytes, qsizetype& at, std::vector<std::uint8_t>& out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        if (at >= bytes.size())
            return false;
        std::uint8_t value = byteAt(bytes, at++);
        std::size_t count = 1;
        if ((value & 0xC0) == 0xC0) {
            count = value & 0x3F;
            if (at >= bytes.size())
                return false;
            value = byteAt(bytes, at++);
        }
        for (; count > 0 && filled < out.size(); --count)
            out[filled++] = value;
    }
    return true;
}

} // namespace

QImage readPcx(const QByteArray& bytes, const PcxLimits& limits) {
    if (bytes.size() < headerSize || byteAt(bytes, 0) != 0x0A || byteAt(bytes, 2) != 1)
        return {};
    const int bits = byteAt(bytes, 3);
    const int width = word(bytes, 8) - word(bytes, 4) + 1;
    const int height = word(bytes, 10) - word(bytes, 6) + 1;
    const int planes = byteAt(bytes, 65);
    const int lineBytes = word(bytes, 66);
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide || planes < 1)
        return {};
    const bool indexed =
        (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) || (bits == 1 && planes <= 4);
    const bool direct = bits == 8 && (planes == 3 || planes == 4);
    if (!indexed && !direct)
        return {};
    // A line holds at least the width's pixels; any padding after them is legal and skipped.
    const long long neededLineBytes = (static_cast<long long>(width) * bits + 7) / 8;
    if (lineBytes < neededLineBytes)
        return {};
    const long long packedBytes = static_cast<long long>(lineBytes) * planes * height;
    const long long imageBytes = static_cast<long long>(width) * height * 4;
    if (packedBytes > limits.maxDecodedBytes || imageBytes > limits.maxDecodedBytes)
        return {};
    // Nothing is allocated for data the file cannot hold: every two bytes expand to one run at most.
    const long long dataBytes = bytes.size() - headerSize - (indexed && bits == 8 ? paletteSize : 0);
    if (dataBytes <= 0 || packedBytes > (dataBytes + 1) / 2 * longestRun)
        return {};

    std::vector<std::uint8_t> data(static_cast<std::size_t>(packedBytes));
    qsizetype at = headerSize;
    if (!unpack(bytes, at, data))
        return {};

    QImage image(width, height, direct && planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};

    std::array<QRgb, 256> palette{};
    if (indexed) {
        if (bits == 8) {
            // The 256-colour palette follows the data behind a 0x0C marker at the end of the file.
            const qsizetype paletteAt = bytes.size() - paletteSize;
            if (paletteAt < at || byteAt(bytes, paletteAt) != 0x0C)
                return {};
            for (int i = 0; i < 256; ++i) {
                const qsizetype c = paletteAt + 1 + qsizetype{3} * i;
                palette[i] = qRgb(byteAt(bytes, c), byteAt(bytes, c + 1), byteAt(bytes, c + 2));
            }
        } else if (bits == 1 && planes == 1 && headerPaletteEmpty(bytes)) {
            palette[0] = qRgb(0, 0, 0);
            palette[1] = qRgb(255, 255, 255);
        } else if (bits == 1 && planes == 4 && byteAt(bytes, 1) == versionWithoutPalette) {
            std::copy(egaDefaultPalette.begin(), egaDefaultPalette.end(), palette.begin());
        } else {
            for (int i = 0; i < 16; ++i)
                palette[i] = headerColour(bytes, i);
        }
    }

    const std::size_t stride = static_cast<std::size_t>(lineBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = data.data() + static_cast<std::size_t>(y) * stride * planes;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (direct) {
                const std::uint8_t alpha = planes == 4 ? line[3 * stride + x] : 0xFF;
                out[x] = qRgba(line[x], line[stride + x], line[2 * stride + x], alpha);
                continue;
            }
            int index = 0;
            if (planes == 1) {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                index = (line[x / perByte] >> shift) & ((1 << bits) - 1);
            } else {
                for (int p = 0; p < planes; ++p)
                    index |= ((line[p * stride + x / 8] >> (7 - x % 8)) & 1) << p;
            }
            out[x] = palette[index];
        }
    }
    return image;
}

} // namespace quelbrin
