// SPDX-License-Identifier: GPL-3.0-or-later
// The avatar's decoding, from the bytes the picture address serves to a picture: every listed format by
// its signature, and each frame of an animation as the box would play it.
#include "shell/picturedecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool fits(const QImage& image) {
    using quelbrin::PictureLimits;
    return image.width() <= PictureLimits::maxSide && image.height() <= PictureLimits::maxSide;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quelbrin;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DecodedPicture decoded = decodePicture(bytes);
    const bool shown =
        decoded.verdict == PictureVerdict::still || decoded.verdict == PictureVerdict::animated;
    if (shown != !decoded.image.isNull() || (shown && !fits(decoded.image)))
        std::abort();
    if (decoded.verdict != PictureVerdict::animated)
        return 0;
    // The frames after the first, read the way the animation reads them.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "GIF");
    for (int frame = 0; frame < PictureLimits::maxFrames && reader.canRead(); ++frame) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        if (!fits(image))
            std::abort();
    }
    return 0;
}
