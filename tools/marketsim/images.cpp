// SPDX-License-Identifier: GPL-3.0-or-later
#include "images.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace marketsim {

namespace {

using Bytes = std::string;

// One palette entry, as 8-bit red, green and blue values.
struct Rgb {
    std::uint8_t r, g, b;
};

// An indexed picture on a palette of at most 256 colours.
struct Picture {
    // width and height in pixels; pixels holds width*height palette indices.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // row-major, top row first
    std::vector<Rgb> palette;
    // Looks up the palette index stored for (x, y), then returns that entry's colour. x and y must
    // lie inside the picture, and every pixel byte must index an existing palette entry.
    Rgb at(int x, int y) const { return palette[pixels[static_cast<std::size_t>(y * width + x)]]; }
};

std::uint32_t hashOf(std::string_view key) {
    // Each byte is XORed in, then the whole value is multiplied by the 32-bit prime, wrapping
    // modulo 2^32.
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : key)
        h = (h ^ c) * 16777619u;
    return h;
}

// frame shifts the foreground colour, for the animated GIF.
Picture drawAvatar(int size, std::string_view key, int frame) {
    std::uint32_t h = hashOf(key);
    Picture p;
    p.width = p.height = size;
    // Index 0 is the light background, index 4 the dark border, and 2 and 3 are fixed colours.
    // Index 1 takes three 7-bit slices of the hash, so red is 60..187, green 90..217 and blue
    // 120..247. For example, hash bits 0..6 all set gives red 187.
    p.palette = {{238, 240, 244},
                 {static_cast<std::uint8_t>(60 + (h & 0x7f)),
                  static_cast<std::uint8_t>(90 + ((h >> 7) & 0x7f)),
                  static_cast<std::uint8_t>(120 + ((h >> 14) & 0x7f))},
                 {255, 80, 0},
                 {20, 150, 90},
                 {40, 40, 60}};
    // Cells per side, rounded up: size 20 gives 3 cells, and the last cell is only 4 pixels wide.
    const int cells = (size + 7) / 8;
    // Mixes the hash again so that the on/off bits differ from the bits that set the colour.
    std::uint32_t bits = h * 2654435761u ^ (h >> 16);
    p.pixels.resize(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int cx = x / 8, cy = y / 8;
            // With 5 cells, cx 0..4 maps to mx 0,1,2,1,0, so matching columns read the same bit.
            int mx = std::min(cx, cells - 1 - cx); // mirrored left and right
            // The outermost ring of cells always uses palette index 4.
            bool border = cx == 0 || cy == 0 || cx == cells - 1 || cy == cells - 1;
            // One of 32 bits is chosen from the mirrored column and the row, so the pattern
            // repeats once more than 32 cells are used.
            bool on = (bits >> ((mx * 5 + cy) % 32)) & 1u;
            // Frames 0, 1 and 2 use palette indices 1, 2 and 3, the key colour, orange and green.
            std::uint8_t fg = static_cast<std::uint8_t>(1 + (frame % 3));
            // Every pixel of an 8x8 cell gets the same index, so each aligned block is one colour.
            // The JPEG encoder depends on this.
            p.pixels[static_cast<std::size_t>(y * size + x)] = border ? 4 : (on ? fg : 0);
        }
    }
    return p;
}

// le16 writes the low byte first. le32 writes the low half first, so 0x12345678 becomes 78 56 34
// 12.
void le16(Bytes& b, unsigned v) {
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
}
void le32(Bytes& b, std::uint32_t v) {
    le16(b, v & 0xffff);
    le16(b, v >> 16);
}
// be16 and be32 write the high byte first, as PNG and JPEG need.
void be16(Bytes& b, unsigned v) {
    b += static_cast<char>((v >> 8) & 0xff);
    b += static_cast<char>(v & 0xff);
}
void be32(Bytes& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xffff);
}

// ---- PNG: stored (uncompressed) deflate blocks need no compressor.

std::uint32_t crc32(std::string_view data, std::uint32_t crc = 0) {
    // The table is built once, on the first call, using the reflected polynomial.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The value is inverted before and after, so crc32(b, crc32(a)) equals crc32(a + b).
    crc = ~crc;
    for (unsigned char ch : data)
        crc = table[(crc ^ ch) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// The length counts only the data, but the CRC covers type and data together, so both go into
// typed. type must point to at least four characters.
void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed = std::string(type, 4) + data;
    out += typed;
    be32(out, crc32(typed));
}

Bytes png(const Picture& p) {
    // Each row is one filter byte, 0, then three bytes per pixel, because the palette is written
    // out as truecolour.
    Bytes raw;
    for (int y = 0; y < p.height; ++y) {
        raw += '\0'; // filter: none
        for (int x = 0; x < p.width; ++x) {
            Rgb c = p.at(x, y);
            raw += static_cast<char>(c.r);
            raw += static_cast<char>(c.g);
            raw += static_cast<char>(c.b);
        }
    }
    // zlib header: deflate with a 32K window. 0x7801 is 30721 = 31*991, so it passes the required
    // multiple-of-31 check.
    Bytes z = "\x78\x01";
    for (std::size_t at = 0; at < raw.size();) {
        // Stored blocks hold at most 65535 bytes. Size 256 gives 256*769 = 196864 raw bytes: three
        // full blocks and a last one of 259.
        std::size_t len = std::min<std::size_t>(65535, raw.size() - at);
        // Header byte 1 marks the final stored block and 0 marks the others; LEN then its ones'
        // complement follow.
        z += static_cast<char>(at + len == raw.size() ? 1 : 0);
        le16(z, static_cast<unsigned>(len));
        le16(z, static_cast<unsigned>(~len & 0xffff));
        z.append(raw, at, len);
        at += len;
    }
    // Adler-32 is taken over the uncompressed bytes. Reducing on every byte keeps both sums below
    // 65521.
    std::uint32_t a = 1, b = 0; // Adler-32
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);

    Bytes out = "\x89PNG\r\n\x1a\n";
    Bytes ihdr;
    be32(ihdr, static_cast<std::uint32_t>(p.width));
    be32(ihdr, static_cast<std::uint32_t>(p.height));
    // Bit depth 8, colour type 2 (truecolour), then compression, filter and interlace all 0.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, "IDAT", z);
    pngChunk(out, "IEND", {});
    return out;
}

// ---- JPEG: baseline, 4:4:4. Every 8x8 block of the picture is one colour, so only DC terms occur.

class BitWriter {
public:
    // Writes bits most significant first into out, which must outlive the writer.
    explicit BitWriter(Bytes& out) : out_(out) {}
    // Sends the low length bits of code, highest bit first.
    void put(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((code >> i) & 1u));
            if (++n_ == 8)
                flushByte();
        }
    }
    // Pads a partial byte with 1 bits, as the JPEG fill rule asks.
    void finish() {
        while (n_ != 0)
            put(1, 1);
    }

private:
    void flushByte() {
        out_ += static_cast<char>(acc_);
        // A 0xFF byte in entropy data is followed by 0x00 so that decoders do not read it as a
        // marker.
        if (acc_ == 0xff)
            out_ += '\0';
        acc_ = 0;
        n_ = 0;
    }
    Bytes& out_;
    std::uint8_t acc_ = 0;
    // Counts the bits waiting in acc_, 0..7 between calls.
    int n_ = 0;
};

Bytes jpeg(const Picture& p) {
    // Lengths of the usual DC table: categories 0..11.
    const std::uint8_t dcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    std::uint32_t dcCode[12];
    int dcLen[12];
    {
        // Canonical Huffman codes: codes of one length are consecutive, and the next length starts
        // from the value doubled. Category 0 gets 00 and categories 1..5 get 010..110.
        std::uint32_t code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int i = 0; i < dcBits[len - 1]; ++i) {
                dcCode[k] = code++;
                dcLen[k++] = len;
            }
            code <<= 1;
        }
    }

    // SOI, then a JFIF APP0 of length 16: version 1.1, no density units, 1:1 density, no
    // thumbnail.
    Bytes out = "\xff\xd8";
    out += "\xff\xe0";
    be16(out, 16);
    out += std::string("JFIF\0\x01\x01\x00", 8);
    be16(out, 1);
    be16(out, 1);
    out += std::string("\0\0", 2);

    out += "\xff\xdb";
    // One 8-bit quantisation table, number 0, with all 64 entries 1, so coefficients pass through
    // unchanged.
    be16(out, 67);
    out += '\0';
    out += std::string(64, '\x01');

    out += "\xff\xc0";
    // Baseline frame: 8-bit samples, then for each of three components 1x1 sampling and
    // quantisation table 0.
    be16(out, 17);
    out += '\x08';
    be16(out, static_cast<unsigned>(p.height));
    be16(out, static_cast<unsigned>(p.width));
    out += '\x03';
    for (char id : {'\x01', '\x02', '\x03'}) {
        out += id;
        out += '\x11';
        out += '\0';
    }

    out += "\xff\xc4";
    // One DHT segment of 49 bytes holds the DC table (class 0, id 0, symbols 0..11) and the AC
    // table (class 1, id 0).
    be16(out, 2 + 17 + 12 + 17 + 1);
    out += '\x00';
    out += std::string(reinterpret_cast<const char*>(dcBits), 16);
    for (int i = 0; i < 12; ++i)
        out += static_cast<char>(i);
    out += '\x10'; // AC table 0: the end-of-block symbol alone, code "0"
    out += '\x01';
    out += std::string(15, '\0');
    out += '\0';

    out += "\xff\xda";
    // All three components use DC table 0 and AC table 0. The spectral range is 0..63 with no
    // approximation bits.
    be16(out, 12);
    out += '\x03';
    for (char id : {'\x01', '\x02', '\x03'}) {
        out += id;
        out += '\0';
    }
    out += std::string("\x00\x3f\x00", 3);

    BitWriter bits(out);
    // DC values are coded as differences from the previous block of the same component, so blocks
    // must be written in this order.
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < (p.height + 7) / 8; ++by) {
        for (int bx = 0; bx < (p.width + 7) / 8; ++bx) {
            // Since the whole block is one colour, its top-left pixel stands for all 64 samples.
            Rgb c = p.at(std::min(bx * 8, p.width - 1), std::min(by * 8, p.height - 1));
            double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
            double cb = 128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
            double cr = 128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
            double values[3] = {y, cb, cr};
            for (int comp = 0; comp < 3; ++comp) {
                // A flat block's DCT DC term is 8*(value-128), rounded half away from zero. Y=255
                // gives 1016, and differences stay within ±2040, which is category 11 at most.
                int dc =
                    static_cast<int>(8.0 * (values[comp] - 128.0) + (values[comp] >= 128.0 ? 0.5 : -0.5));
                int diff = dc - previous[comp];
                previous[comp] = dc;
                int magnitude = diff < 0 ? -diff : diff;
                // The category is the bit length of |diff|. For diff=-5 it is 3, and the extra
                // bits are -5+8-1 = 2, written as 010.
                int category = 0;
                while (magnitude >> category)
                    ++category;
                bits.put(dcCode[category], dcLen[category]);
                if (category > 0) {
                    int v = diff < 0 ? diff + (1 << category) - 1 : diff;
                    bits.put(static_cast<std::uint32_t>(v), category);
                }
                // Code "0" of the one-entry AC table is end-of-block, so no AC terms follow the
                // DC.
                bits.put(0, 1); // end of block
            }
        }
    }
    bits.finish();
    out += "\xff\xd9";
    return out;
}

// ---- GIF: LZW with a clear code often enough that codes stay 9 bits wide.

Bytes gifData(const Picture& p) {
    Bytes out;
    // With 8-bit symbols, clear is 256, end is 257 and the first free code is 258.
    out += '\x08'; // minimum code size
    Bytes packed;
    std::uint32_t acc = 0;
    int n = 0;
    // Packs 9-bit codes least significant bit first. acc never holds more than 7+9 bits.
    auto put = [&](unsigned code) {
        acc |= code << n;
        n += 9;
        while (n >= 8) {
            packed += static_cast<char>(acc & 0xff);
            acc >>= 8;
            n -= 8;
        }
    };
    const unsigned clear = 256, end = 257;
    int sinceClear = 0;
    put(clear);
    for (std::uint8_t px : p.pixels) {
        // Only literals are sent, but the decoder still adds an entry for each one after the
        // first. Clearing every 200 codes keeps its next free code at 457 or below, under the 512
        // that would widen codes to 10 bits.
        if (sinceClear == 200) {
            put(clear);
            sinceClear = 0;
        }
        put(px);
        ++sinceClear;
    }
    put(end);
    // Flushes the last partial byte.
    if (n > 0)
        packed += static_cast<char>(acc & 0xff);
    // Data goes out in sub-blocks of up to 255 bytes, each with a length prefix. An 8x8 picture
    // needs 66 codes, or 75 bytes.
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        std::size_t len = std::min<std::size_t>(255, packed.size() - at);
        out += static_cast<char>(len);
        out.append(packed, at, len);
    }
    out += '\0';
    return out;
}

Bytes gif(std::string_view key, int size, bool animated) {
    Picture first = drawAvatar(size, key, 0);
    // GIF89a is needed only for the extension blocks of the animation.
    Bytes out = animated ? "GIF89a" : "GIF87a";
    le16(out, static_cast<unsigned>(size));
    le16(out, static_cast<unsigned>(size));
    // 0xf7: table present, 8-bit colour resolution, unsorted, size 2^(7+1).
    out += '\xf7'; // global colour table of 256 entries
    out += '\0';
    out += '\0';
    // Padded with black to 256 entries. The palette depends only on the key, so frame 0's palette
    // serves every frame.
    for (int i = 0; i < 256; ++i) {
        Rgb c = i < static_cast<int>(first.palette.size()) ? first.palette[static_cast<std::size_t>(i)]
                                                           : Rgb{0, 0, 0};
        out += static_cast<char>(c.r);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.b);
    }
    if (animated) {
        out += "\x21\xff\x0bNETSCAPE2.0";
        out += std::string("\x03\x01\x00\x00\x00", 5); // loop for ever
    }
    for (int frame = 0; frame < (animated ? 3 : 1); ++frame) {
        if (animated) {
            // Graphic control block: packed 0x04 selects disposal method 1, keep the frame, with
            // no transparency.
            out += std::string("\x21\xf9\x04\x04", 4);
            le16(out, 40); // 0.4 s
            out += std::string("\0\0", 2);
        }
        // Image descriptor covering the full canvas, with no local colour table.
        out += '\x2c';
        le16(out, 0);
        le16(out, 0);
        le16(out, static_cast<unsigned>(size));
        le16(out, static_cast<unsigned>(size));
        out += '\0';
        out += gifData(drawAvatar(size, key, frame));
    }
    out += '\x3b';
    return out;
}

// ---- BMP, ICO, CUR

Bytes dib(const Picture& p, bool withAlphaAndMask) {
    const int bpp = withAlphaAndMask ? 32 : 24;
    // Rows are padded to 4 bytes: width 10 at 24 bits gives 30, then 32.
    const int rowBytes = ((p.width * bpp / 8) + 3) / 4 * 4;
    // The AND mask has 1 bit per pixel, padded to 32 bits: width 10 gives 4 bytes.
    const int maskRow = ((p.width + 31) / 32) * 4;
    Bytes out;
    le32(out, 40);
    le32(out, static_cast<std::uint32_t>(p.width));
    // Icon and cursor images declare twice the height to cover the colour image plus the mask.
    le32(out, static_cast<std::uint32_t>(withAlphaAndMask ? p.height * 2 : p.height));
    le16(out, 1);
    le16(out, static_cast<unsigned>(bpp));
    le32(out, 0);
    le32(out, static_cast<std::uint32_t>(rowBytes * p.height + (withAlphaAndMask ? maskRow * p.height : 0)));
    // Resolution of 2835 pixels per metre in both directions, about 72 dpi.
    le32(out, 2835);
    le32(out, 2835);
    le32(out, 0);
    le32(out, 0);
    // DIB rows are stored bottom row first.
    for (int y = p.height - 1; y >= 0; --y) {
        Bytes row;
        for (int x = 0; x < p.width; ++x) {
            Rgb c = p.at(x, y);
            row += static_cast<char>(c.b);
            row += static_cast<char>(c.g);
            row += static_cast<char>(c.r);
            if (withAlphaAndMask)
                row += '\xff';
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        out += row;
    }
    if (withAlphaAndMask)
        out += std::string(static_cast<std::size_t>(maskRow * p.height), '\0');
    return out;
}

Bytes bmp(const Picture& p) {
    Bytes body = dib(p, false);
    Bytes out = "BM";
    le32(out, static_cast<std::uint32_t>(14 + body.size()));
    le32(out, 0);
    // Pixel data starts after the 14-byte file header and the 40-byte info header.
    le32(out, 54);
    return out + body;
}

Bytes icon(const Picture& p, bool cursor) {
    Bytes body = dib(p, true);
    Bytes out;
    le16(out, 0);
    // Type 1 is an icon and 2 a cursor, followed by an image count of 1.
    le16(out, cursor ? 2 : 1);
    le16(out, 1);
    // A one-byte size field in which 256 is written as 0.
    out += static_cast<char>(p.width >= 256 ? 0 : p.width);
    out += static_cast<char>(p.height >= 256 ? 0 : p.height);
    out += '\0';
    out += '\0';
    le16(out, cursor ? static_cast<unsigned>(p.width / 2) : 1);   // hot spot x, or planes
    le16(out, cursor ? static_cast<unsigned>(p.height / 2) : 32); // hot spot y, or bit count
    le32(out, static_cast<std::uint32_t>(body.size()));
    // Offset 22 is the 6-byte directory plus one 16-byte entry.
    le32(out, 22);
    return out + body;
}

// ---- PCX: version 5, one 8-bit plane, run-length coded, 256-colour palette at the end.

Bytes pcx(const Picture& p) {
    // PCX line lengths must be even: width 9 gives 10.
    const int bytesPerLine = (p.width + 1) / 2 * 2;
    Bytes out;
    // Manufacturer 0x0a, version 5, RLE encoding, 8 bits per pixel.
    out += '\x0a';
    out += '\x05';
    out += '\x01';
    out += '\x08';
    le16(out, 0);
    le16(out, 0);
    le16(out, static_cast<unsigned>(p.width - 1));
    le16(out, static_cast<unsigned>(p.height - 1));
    le16(out, 72);
    le16(out, 72);
    out += std::string(48, '\0');
    out += '\0';
    out += '\x01';
    le16(out, static_cast<unsigned>(bytesPerLine));
    le16(out, 1);
    le16(out, 0);
    le16(out, 0);
    // Filler that brings the header to 128 bytes.
    out += std::string(54, '\0');
    for (int y = 0; y < p.height; ++y) {
        std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine), 0);
        for (int x = 0; x < p.width; ++x)
            line[static_cast<std::size_t>(x)] = p.pixels[static_cast<std::size_t>(y * p.width + x)];
        for (std::size_t i = 0; i < line.size();) {
            std::size_t run = 1;
            // The count lives in the low 6 bits of a byte with both top bits set, so a run is at
            // most 63. Runs never cross lines.
            while (i + run < line.size() && line[i + run] == line[i] && run < 63)
                ++run;
            // A lone byte of 0xc0 or more needs a count byte of 1, or it would be read as a count.
            if (run > 1 || line[i] >= 0xc0)
                out += static_cast<char>(0xc0 | run);
            out += static_cast<char>(line[i]);
            i += run;
        }
    }
    // 0x0c marks the 768-byte palette at the end of the file.
    out += '\x0c';
    for (int i = 0; i < 256; ++i) {
        Rgb c =
            i < static_cast<int>(p.palette.size()) ? p.palette[static_cast<std::size_t>(i)] : Rgb{0, 0, 0};
        out += static_cast<char>(c.r);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.b);
    }
    return out;
}

} // namespace

bool knownImageFormat(std::string_view f) {
    return f == "png" || f == "jpeg" || f == "gif87a" || f == "gif89a" || f == "bmp" || f == "ico" ||
           f == "cur" || f == "pcx";
}

// Anything unmatched, unknown names included, reports PNG, as avatarImage also falls back to PNG.
std::string imageContentType(std::string_view f) {
    if (f == "jpeg")
        return "image/jpeg";
    if (f == "gif87a" || f == "gif89a")
        return "image/gif";
    if (f == "bmp")
        return "image/bmp";
    if (f == "ico" || f == "cur")
        return "image/x-icon";
    if (f == "pcx")
        return "image/x-pcx";
    return "image/png";
}

std::string avatarImage(std::string_view format, int size, std::string_view key) {
    // Clamping keeps at least one 8-pixel cell, and keeps 256 within what the one-byte icon size
    // field can express.
    size = std::clamp(size, 8, 256);
    // GIF draws its own frames from the key; every other format encodes frame 0.
    if (format == "gif87a" || format == "gif89a")
        return gif(key, size, format == "gif89a");
    Picture p = drawAvatar(size, key, 0);
    if (format == "jpeg")
        return jpeg(p);
    if (format == "bmp")
        return bmp(p);
    if (format == "ico" || format == "cur")
        return icon(p, format == "cur");
    if (format == "pcx")
        return pcx(p);
    return png(p);
}

} // namespace marketsim
