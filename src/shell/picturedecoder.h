// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes from outside to a picture, by the leading signature alone, within fixed limits: the avatar is
// shown at 80 x 80, so nothing larger than a few thousand pixels a side is worth memory.
#include "fetch/bytes.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>

namespace quelbrin {

enum class PictureFormat { none, jpeg, bmp, ico, cur, gif87a, gif89a, pcx, png };

PictureFormat pictureFormatOf(const Bytes& bytes);

struct PictureLimits {
    static constexpr std::size_t maxBytes = maxPictureBytes;
    static constexpr int maxSide = 4096;
    static constexpr int maxDecodedMegabytes = 64;
    static constexpr int maxFrames = 512;
};

enum class PictureVerdict {
    still,      // `image` holds the picture
    animated,   // `image` holds the first frame; the bytes are fit for playing frame by frame
    notPicture, // no listed signature, or the data is broken
    refused     // beyond the limits
};

struct DecodedPicture {
    PictureVerdict verdict = PictureVerdict::notPicture;
    QImage image;
};

// Sets the limit on every Qt image reader of the process; idempotent.
void limitImageReaders();

DecodedPicture decodePicture(const QByteArray& bytes);

} // namespace quelbrin
