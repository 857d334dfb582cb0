// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes from outside to a picture: every listed format decodes, and a picture beyond the limits is refused
// before its pixels take memory.
#include "shell/pcxreader.h"
#include "shell/picturedecoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

namespace {

// The largest single request made through operator new since the last reset.
std::atomic<std::size_t> largestRequest{0};

} // namespace

void* operator new(std::size_t size) {
    std::size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace quelbrin {
namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(QUELBRIN_PICTURES "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage plain(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

void putWord(QByteArray& bytes, int at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A 24-bit PCX header; the line length is the width unless given.
QByteArray pcxHeader(int width, int height, int lineBytes = -1) {
    QByteArray header(128, '\0');
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    putWord(header, 8, width - 1);
    putWord(header, 10, height - 1);
    header[65] = 3;
    putWord(header, 66, lineBytes < 0 ? width : lineBytes);
    return header;
}

// Every byte of the planes as its own run of one, so the data is exactly as long as it says.
QByteArray pcx(int width, int height, int lineBytes = -1) {
    QByteArray bytes = pcxHeader(width, height, lineBytes);
    const long long packed = static_cast<long long>(lineBytes < 0 ? width : lineBytes) * 3 * height;
    for (long long i = 0; i < packed; ++i)
        bytes.append("\xC1\x80", 2);
    return bytes;
}

// A GIF89a of `frames` frames of one pixel each.
QByteArray gifFrames(int frames, int screenWidth = 1) {
    QByteArray bytes("GIF89a", 6);
    bytes.append(static_cast<char>(screenWidth & 0xFF)).append(static_cast<char>(screenWidth >> 8));
    bytes.append("\x01\x00\x80\x00\x00", 5);
    bytes.append("\xFF\x00\x00\x00\x00\xFF", 6);
    for (int i = 0; i < frames; ++i) {
        bytes.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        bytes.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        bytes.append("\x02\x02\x44\x01\x00", 5);
    }
    bytes.append(';');
    return bytes;
}

QByteArray padded(QByteArray bytes, std::size_t size) {
    bytes.append(QByteArray(static_cast<qsizetype>(size) - bytes.size(), '\0'));
    return bytes;
}

struct PictureCase {
    const char* name;
    QByteArray bytes;
    PictureVerdict verdict;
};

std::string pictureCaseName(const testing::TestParamInfo<PictureCase>& param) {
    return param.param.name;
}

class DecodePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(DecodePicture, GivesTheVerdict) {
    const DecodedPicture decoded = decodePicture(GetParam().bytes);
    EXPECT_EQ(decoded.verdict, GetParam().verdict);
    const bool shown =
        decoded.verdict == PictureVerdict::still || decoded.verdict == PictureVerdict::animated;
    EXPECT_EQ(decoded.image.isNull(), !shown);
}

constexpr int justBeyond = PictureLimits::maxSide + 1;

INSTANTIATE_TEST_SUITE_P(
    Table, DecodePicture,
    testing::Values(
        PictureCase{"jpeg", fixture("split.jpg"), PictureVerdict::still},
        PictureCase{"bmp", fixture("split.bmp"), PictureVerdict::still},
        PictureCase{"ico", fixture("split.ico"), PictureVerdict::still},
        PictureCase{"cur", fixture("split.cur"), PictureVerdict::still},
        PictureCase{"gif87a", fixture("split87.gif"), PictureVerdict::still},
        PictureCase{"gif89a", fixture("blink89.gif"), PictureVerdict::animated},
        PictureCase{"pcx24", fixture("split24.pcx"), PictureVerdict::still},
        PictureCase{"pcx8", fixture("split8.pcx"), PictureVerdict::still},
        PictureCase{"png", fixture("split.png"), PictureVerdict::still},
        PictureCase{"ppmNotListed", fixture("split.ppm"), PictureVerdict::notPicture},
        PictureCase{"pngAtTheSideLimit", encoded(plain(PictureLimits::maxSide, 2), "PNG"),
                    PictureVerdict::still},
        PictureCase{"pngTooWide", encoded(plain(justBeyond, 2), "PNG"), PictureVerdict::refused},
        PictureCase{"pngTooHigh", encoded(plain(2, justBeyond), "PNG"), PictureVerdict::refused},
        PictureCase{"bmpTooWide", encoded(plain(justBeyond, 2), "BMP"), PictureVerdict::refused},
        PictureCase{"jpegTooWide", encoded(plain(justBeyond, 8), "JPEG"), PictureVerdict::refused},
        PictureCase{"pcxTooWide", pcx(justBeyond, 1), PictureVerdict::refused},
        PictureCase{"gifScreenTooWide", gifFrames(1, justBeyond), PictureVerdict::refused},
        PictureCase{"gifAtTheFrameLimit", gifFrames(PictureLimits::maxFrames), PictureVerdict::animated},
        PictureCase{"gifTooManyFrames", gifFrames(PictureLimits::maxFrames + 1), PictureVerdict::refused},
        PictureCase{"pngPastTheByteLimit", padded(fixture("split.png"), PictureLimits::maxBytes + 1),
                    PictureVerdict::refused},
        PictureCase{"pngAtTheByteLimit", padded(fixture("split.png"), PictureLimits::maxBytes),
                    PictureVerdict::still}),
    pictureCaseName);

// The reader asked for header-sized memory before it had seen any data.
class PcxAllocation : public testing::Test {
protected:
    void SetUp() override { largestRequest = 0; }
    static constexpr std::size_t fewMegabytes = 4 * 1024 * 1024;
};

TEST_F(PcxAllocation, HeaderAskingForGigabytesIsRefusedUnallocated) {
    // 16384 lines of four planes of 65535 bytes: about 4 GB from a 128-byte header.
    QByteArray header = pcxHeader(16384, 16384, 65535);
    header[65] = 4;
    header.append("\xC1\x80", 2);
    EXPECT_TRUE(readPcx(header).isNull());
    EXPECT_LT(largestRequest.load(), fewMegabytes);
}

TEST_F(PcxAllocation, DataShorterThanTheHeaderSaysIsRefusedUnallocated) {
    QByteArray bytes = pcx(2000, 2000);
    bytes.truncate(128 + 2 * 1000);
    EXPECT_TRUE(readPcx(bytes).isNull());
    EXPECT_LT(largestRequest.load(), fewMegabytes);
}

TEST_F(PcxAllocation, LineLengthMustFitTheWidth) {
    EXPECT_FALSE(readPcx(pcx(16, 2)).isNull());
    EXPECT_FALSE(readPcx(pcx(16, 2, 18)).isNull());  // padded to an even or word length
    EXPECT_TRUE(readPcx(pcx(16, 2, 15)).isNull());   // shorter than the pixels
    EXPECT_FALSE(readPcx(pcx(16, 2, 600)).isNull()); // far longer than the pixels: legal padding
    // Padding counts against the memory limit like the pixels do.
    constexpr long long paddedPlanes = 600LL * 3 * 2;
    EXPECT_TRUE(readPcx(pcx(16, 2, 600), PcxLimits{.maxDecodedBytes = paddedPlanes - 1}).isNull());
    EXPECT_FALSE(readPcx(pcx(16, 2, 600), PcxLimits{.maxDecodedBytes = paddedPlanes}).isNull());
}

// Files from netpbm and ImageMagick, each beside the pixels netpbm's own decoder gives for it
// (made by data/make-pcx-fixtures.sh).
struct DecoderAgreementCase {
    const char* name;
};

void PrintTo(const DecoderAgreementCase& c, std::ostream* os) {
    *os << c.name;
}

class AgreesWithPcxtoppm : public testing::TestWithParam<DecoderAgreementCase> {};

TEST_P(AgreesWithPcxtoppm, PixelForPixel) {
    const std::string name = GetParam().name;
    const QImage expected = QImage::fromData(fixture((name + ".ppm").c_str()), "PPM");
    ASSERT_FALSE(expected.isNull());
    const QImage read = readPcx(fixture((name + ".pcx").c_str()));
    ASSERT_FALSE(read.isNull());
    ASSERT_EQ(read.size(), expected.size());
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x)
            ASSERT_EQ(QColor(read.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name())
                << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AgreesWithPcxtoppm,
                         testing::Values(DecoderAgreementCase{"mono-coloured"},
                                         DecoderAgreementCase{"mono-white"},
                                         DecoderAgreementCase{"padded-by-4"},
                                         DecoderAgreementCase{"padded-by-15"},
                                         DecoderAgreementCase{"ega-version3"}),
                         [](const testing::TestParamInfo<DecoderAgreementCase>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A one-plane picture of width 8 and one line whose pixels are the given bits.
QByteArray monoPcx(std::uint8_t bits, int version = 5) {
    QByteArray bytes(128, '\0');
    bytes[0] = 0x0A;
    bytes[1] = static_cast<char>(version);
    bytes[2] = 1;
    bytes[3] = 1;
    putWord(bytes, 8, 7);
    putWord(bytes, 10, 0);
    bytes[65] = 1;
    putWord(bytes, 66, 2);
    bytes.append(static_cast<char>(0xC1)).append(static_cast<char>(bits));
    bytes.append(static_cast<char>(0xC1)).append('\0');
    return bytes;
}

TEST(PcxColours, MonoWithoutHeaderColoursIsBlackAndWhite) {
    const QImage image = readPcx(monoPcx(0x80, 3));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(PcxColours, MonoTakesItsTwoColoursFromTheHeader) {
    QByteArray bytes = monoPcx(0x80);
    bytes[16] = 0x12, bytes[17] = 0x34, bytes[18] = 0x56;
    bytes[19] = static_cast<char>(0xAB), bytes[20] = static_cast<char>(0xCD),
    bytes[21] = static_cast<char>(0xEF);
    const QImage image = readPcx(bytes);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0x12, 0x34, 0x56));
}

// A version-3 picture of four planes, one line of the 16 colours in order, with no header palette.
QByteArray egaPcx(int version) {
    QByteArray bytes(128, '\0');
    bytes[0] = 0x0A;
    bytes[1] = static_cast<char>(version);
    bytes[2] = 1;
    bytes[3] = 1;
    putWord(bytes, 8, 15);
    bytes[65] = 4;
    putWord(bytes, 66, 2);
    for (int plane = 0; plane < 4; ++plane) {
        std::uint16_t line = 0;
        for (int x = 0; x < 16; ++x)
            if ((x >> plane) & 1)
                line |= static_cast<std::uint16_t>(0x8000 >> x);
        for (const int byte : {line >> 8, line & 0xFF}) {
            bytes.append(static_cast<char>(0xC1));
            bytes.append(static_cast<char>(byte));
        }
    }
    return bytes;
}

TEST(PcxColours, VersionThreeSixteenColoursAreTheEgaDefaults) {
    const QImage image = readPcx(egaPcx(3));
    ASSERT_FALSE(image.isNull());
    // pcxtoppm's built-in table differs from the card at these two, so the fixture cannot show them.
    EXPECT_EQ(image.pixel(1, 0), qRgb(0x00, 0x00, 0xAA)); // blue
    EXPECT_EQ(image.pixel(6, 0), qRgb(0xAA, 0x55, 0x00)); // brown
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(15, 0), qRgb(0xFF, 0xFF, 0xFF));
    // A later version carries its palette, here all black, and is drawn in it.
    const QImage withPalette = readPcx(egaPcx(5));
    ASSERT_FALSE(withPalette.isNull());
    EXPECT_EQ(withPalette.pixel(15, 0), qRgb(0, 0, 0));
}

} // namespace
} // namespace quelbrin
