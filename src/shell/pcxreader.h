#pragma once
// PCX (ZSoft run-length) pictures, which Qt has no reader for: 1, 2, 4 and 8 bits per pixel in one
// plane, 1 bit in up to four planes, and 8 bits in three or four planes (RGB, RGBA).
#include <QByteArray>
#include <QImage>

namespace quelbrin {

// A null image when the bytes are not a whole picture of a kind listed above.
QImage readPcx(const QByteArray& bytes);

} // namespace quelbrin
