#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PCX pictures that other decoders read and the avatar's reader once read differently, each with the
# pixels netpbm's pcxtoppm gives for it (the .ppm of the same name): the tests compare the reader with
# those, never with itself. Needs netpbm, ImageMagick and python3; run once, commit the files.
#   mono-coloured.pcx  ppmtopcx of a two-colour 10 x 3 picture: one bit, one plane, colours in the header
#   mono-white.pcx     ppmtopcx of a 5 x 2 picture that is white all over: one colour, in the header
#   padded-by-4.pcx    ImageMagick's 24-bit 17 x 3 picture, lines re-padded to 21 bytes (4 past the pixels)
#   padded-by-15.pcx   ImageMagick's 256-colour 17 x 3 picture, lines re-padded to 32 bytes (15 past)
#   ega-version3.pcx   ppmtopcx -stdpalette of a 16 colour 14 x 2 picture in four planes, then made a
#                      version-3 file (byte 1 = 3, header palette zeroed), as old painters wrote them.
#                      It leaves out EGA colours 1 and 6: pcxtoppm's built-in table has white and
#                      (170,170,0) there, where the EGA card has blue and brown.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  printf 'P3\n10 3\n255\n'
  for y in 0 1 2; do
    for x in 0 1 2 3 4 5 6 7 8 9; do
      if [ $(((x + y) % 3)) -eq 0 ]; then printf '0 100 0 '; else printf '255 220 0 '; fi
    done
    printf '\n'
  done
} > "$work/mono.ppm"
ppmtopcx "$work/mono.ppm" > mono-coloured.pcx
convert -size 5x2 xc:white -depth 8 "$work/white.ppm"
ppmtopcx "$work/white.ppm" > mono-white.pcx

convert -size 3x17 gradient:'#e01010-#1010e0' -rotate -90 -type TrueColor "$work/wide24.pcx"
convert -size 3x17 gradient:'#e01010-#10e010' -rotate -90 -colors 7 -type Palette "$work/wide8.pcx"

# Unpacks every line, pads each plane's line with zeros to `line` bytes, packs it again line by line.
repad() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
src, dst, line = sys.argv[1], sys.argv[2], int(sys.argv[3])
d = open(src, 'rb').read()
word = lambda at: d[at] | d[at + 1] << 8
height = word(10) - word(6) + 1
planes, old = d[65], word(66)
data, at = [], 128
while len(data) < old * planes * height:
    b = d[at]; at += 1
    if b & 0xC0 == 0xC0:
        data += [d[at]] * (b & 0x3F); at += 1
    else:
        data.append(b)
tail = d[at:]  # the 256-colour palette, when there is one
out = bytearray(d[:128]); out[66:68] = bytes([line & 0xFF, line >> 8])
for y in range(height):
    row = []
    for p in range(planes):
        start = (y * planes + p) * old
        row += data[start:start + old] + [0] * (line - old)
    i = 0
    while i < len(row):
        n = 1
        while i + n < len(row) and row[i + n] == row[i] and n < 63:
            n += 1
        if n > 1 or row[i] >= 0xC0:
            out += bytes([0xC0 | n, row[i]])
        else:
            out.append(row[i])
        i += n
open(dst, 'wb').write(out + tail)
PY
}
repad "$work/wide24.pcx" padded-by-4.pcx 21
repad "$work/wide8.pcx" padded-by-15.pcx 32

{
  printf 'P3\n14 2\n255\n'
  for c in "0 0 0" "0 170 0" "0 170 170" "170 0 0" "170 0 170" "170 170 170" "85 85 85" \
    "85 85 255" "85 255 85" "85 255 255" "255 85 85" "255 85 255" "255 255 85" "255 255 255"; do
    printf '%s ' "$c"
  done
  printf '\n'
  for c in "255 255 255" "255 255 85" "255 85 255" "255 85 85" "85 255 255" "85 255 85" "85 85 255" \
    "85 85 85" "170 170 170" "170 0 170" "170 0 0" "0 170 170" "0 170 0" "0 0 0"; do
    printf '%s ' "$c"
  done
  printf '\n'
} > "$work/ega.ppm"
ppmtopcx -stdpalette "$work/ega.ppm" > "$work/ega5.pcx"
python3 -c "
import sys
d = bytearray(open(sys.argv[1], 'rb').read())
d[1] = 3
d[16:64] = bytes(48)
open(sys.argv[2], 'wb').write(d)" "$work/ega5.pcx" ega-version3.pcx

for f in mono-coloured mono-white padded-by-4 padded-by-15 ega-version3; do
  pcxtoppm "$f.pcx" > "$f.ppm"
done
