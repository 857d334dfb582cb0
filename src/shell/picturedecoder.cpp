// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picturedecoder.h"

#include "shell/pcxreader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace quelbrin {
namespace {

bool startsWith(const Bytes& bytes, std::initializer_list<int> signature) {
    if (bytes.size() < signature.size())
        return false;
    return std::equal(signature.begin(), signature.end(), bytes.begin(),
                      [](int expected, std::uint8_t actual) { return expected < 0 || expected == actual; });
}

const char* qtFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::jpeg:
        return "JPEG";
    case PictureFormat::bmp:
        return "BMP";
    case PictureFormat::ico:
        return "ICO";
    case PictureFormat::cur:
        return "CUR";
    case PictureFormat::gif87a:
    case PictureFormat::gif89a:
        return "GIF";
    case PictureFormat::png:
        return "PNG";
    default:
        return nullptr;
    }
}

bool withinLimits(QSize size) {
    return size.width() <= PictureLimits::maxSide && size.height() <= PictureLimits::maxSide &&
           static_cast<long long>(size.width()) * size.height() * 4 <=
               static_cast<long long>(PictureLimits::maxDecodedMegabytes) * 1024 * 1024;
}

DecodedPicture refused() {
    return {PictureVerdict::refused, {}};
}

DecodedPicture readWithQt(const QByteArray& bytes, PictureFormat format) {
    limitImageReaders();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setDecideFormatFromContent(false);
    // The announced size is checked before any pixel is allocated.
    const QSize announced = reader.size();
    if (announced.isValid() && !withinLimits(announced))
        return refused();
    const bool animated = format == PictureFormat::gif89a;
    if (animated && reader.imageCount() > PictureLimits::maxFrames)
        return refused();
    QImage image = reader.read();
    // Also a read that the allocation limit stopped, when the size was not announced.
    if (image.isNull())
        return {};
    if (!withinLimits(image.size()))
        return refused();
    return {animated ? PictureVerdict::animated : PictureVerdict::still, std::move(image)};
}

} // namespace

PictureFormat pictureFormatOf(const Bytes& bytes) {
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return PictureFormat::jpeg;
    if (startsWith(bytes, {'B', 'M'}))
        return PictureFormat::bmp;
    if (startsWith(bytes, {0x00, 0x00, 0x01, 0x00}))
        return PictureFormat::ico;
    if (startsWith(bytes, {0x00, 0x00, 0x02, 0x00}))
        return PictureFormat::cur;
    if (startsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}))
        return PictureFormat::gif87a;
    if (startsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::gif89a;
    if (startsWith(bytes, {0x0A, -1, 0x01}))
        return PictureFormat::pcx;
    if (startsWith(bytes, {0x89, 0x50, 0x4E, 0x47}))
        return PictureFormat::png;
    return PictureFormat::none;
}

void limitImageReaders() {
    static const bool done = (QImageReader::setAllocationLimit(PictureLimits::maxDecodedMegabytes), true);
    Q_UNUSED(done);
}

DecodedPicture decodePicture(const QByteArray& bytes) {
    if (static_cast<std::size_t>(bytes.size()) > PictureLimits::maxBytes)
        return refused();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const PictureFormat format = pictureFormatOf(Bytes(data, data + std::min<qsizetype>(bytes.size(), 8)));
    switch (format) {
    case PictureFormat::none:
        return {};
    case PictureFormat::pcx: {
        if (bytes.size() >= 12) {
            // The header's own size, so that an oversized picture is told from a broken one.
            const auto word = [&](int at) { return data[at] | (data[at + 1] << 8); };
            const QSize size(word(8) - word(4) + 1, word(10) - word(6) + 1);
            if (size.isValid() && !withinLimits(size))
                return refused();
        }
        PcxLimits limits;
        limits.maxSide = PictureLimits::maxSide;
        limits.maxDecodedBytes = static_cast<long long>(PictureLimits::maxDecodedMegabytes) * 1024 * 1024;
        QImage image = readPcx(bytes, limits);
        if (image.isNull())
            return {};
        return {PictureVerdict::still, std::move(image)};
    }
    default:
        return readWithQt(bytes, format);
    }
}

} // namespace quelbrin
