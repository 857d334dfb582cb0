// SPDX-License-Identifier: GPL-3.0-or-later
#include "images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace marketsim {
namespace {

const QRgb border = qRgb(40, 40, 60); // the frame colour of every avatar

QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(AvatarImages, QtReadsEveryFormatItHasAReaderFor) {
    struct Case {
        const char* format;
        const char* qtFormat;
        int tolerance; // JPEG rounds colours
    } cases[] = {{"png", "png", 0}, {"jpeg", "jpeg", 12}, {"gif87a", "gif", 0}, {"gif89a", "gif", 0},
                 {"bmp", "bmp", 0}, {"ico", "ico", 0},    {"cur", "ico", 0}};
    for (const auto& c : cases) {
        QByteArray data = bytes(avatarImage(c.format, 80, "晨光小铺"));
        QBuffer buffer(&data);
        QImageReader reader(&buffer, c.qtFormat);
        QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << c.format << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(80, 80)) << c.format;
        EXPECT_LE(distance(image.pixel(0, 0), border), c.tolerance) << c.format;
        EXPECT_LE(distance(image.pixel(79, 79), border), c.tolerance) << c.format;
    }
}

TEST(AvatarImages, AnimatedGifHasThreeFramesAndPlainGifOne) {
    for (auto [format, frames] : {std::pair{"gif89a", 3}, std::pair{"gif87a", 1}}) {
        QByteArray data = bytes(avatarImage(format, 48, "x"));
        EXPECT_TRUE(data.startsWith(format[3] == '8' && format[4] == '9' ? "GIF89a" : "GIF87a"));
        QBuffer buffer(&data);
        QImageReader reader(&buffer, "gif");
        int read = 0;
        while (!reader.read().isNull())
            ++read;
        EXPECT_EQ(read, frames) << format;
    }
}

TEST(AvatarImages, SignaturesTellTheFormat) {
    struct Case {
        const char* format;
        std::string head;
    } cases[] = {{"png", "\x89PNG"},
                 {"jpeg", "\xff\xd8\xff"},
                 {"gif87a", "GIF87a"},
                 {"gif89a", "GIF89a"},
                 {"bmp", "BM"},
                 {"ico", std::string("\0\0\1\0", 4)},
                 {"cur", std::string("\0\0\2\0", 4)},
                 {"pcx", std::string("\x0a\x05\x01\x08", 4)}};
    for (const auto& c : cases)
        EXPECT_EQ(avatarImage(c.format, 80, "k").substr(0, c.head.size()), c.head) << c.format;
    EXPECT_EQ(avatarImage("tiff", 80, "k").substr(0, 4), "\x89PNG");
}

// Qt has no PCX reader: run-length decode it here and look at the palette.
TEST(AvatarImages, PcxDecodesToTheSamePicture) {
    std::string pcx = avatarImage("pcx", 80, "晨光小铺");
    auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(pcx[i]); };
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(u8(8) | u8(9) << 8, 79);   // xmax
    EXPECT_EQ(u8(10) | u8(11) << 8, 79); // ymax
    int bytesPerLine = u8(66) | u8(67) << 8;
    std::vector<unsigned char> pixels;
    std::size_t at = 128;
    while (pixels.size() < static_cast<std::size_t>(bytesPerLine) * 80 && at < pcx.size() - 769) {
        unsigned char b = u8(at++);
        int run = 1;
        if ((b & 0xc0) == 0xc0) {
            run = b & 0x3f;
            b = u8(at++);
        }
        pixels.insert(pixels.end(), static_cast<std::size_t>(run), b);
    }
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(bytesPerLine) * 80);
    EXPECT_EQ(at, pcx.size() - 769);
    EXPECT_EQ(u8(at), 0x0c);
    std::size_t palette = at + 1 + 3u * pixels[0];
    EXPECT_EQ(qRgb(u8(palette), u8(palette + 1), u8(palette + 2)), border);
}

} // namespace
} // namespace marketsim
