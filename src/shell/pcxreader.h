// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PCX (ZSoft run-length) pictures, which Qt has no reader for: 1, 2, 4 and 8 bits per pixel in one
// plane, 1 bit in up to four planes, and 8 bits in three or four planes (RGB, RGBA). A one-bit,
// one-plane picture is drawn in the header's first two colours, or black and white when the header
// has none; a version-3 file of four planes, which has no palette, in the EGA card's default colours.
#include <QByteArray>
#include <QImage>

namespace quelbrin {

struct PcxLimits {
    int maxSide = 4096;
    long long maxDecodedBytes = 64LL * 1024 * 1024; // the run-length data unpacked, and the image
};

// A null image when the bytes are not a whole picture of a kind listed above, when the header does
// not fit the data, or when the picture is beyond the limits; nothing is allocated before the checks.
QImage readPcx(const QByteArray& bytes, const PcxLimits& limits = {});

} // namespace quelbrin
