#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures for the avatar tests: a 16 x 16 image, left half red, right half blue, in each format the
# avatar box reads, plus one it must refuse. Needs ImageMagick; run once, commit the files.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 8x16 xc:'#e01010' -size 8x16 xc:'#1010e0' +append split.png
convert split.png -quality 95 split.jpg
convert split.png BMP3:split.bmp
convert split.png split.ico
# A cursor is an icon with resource type 2.
python3 -c "d = bytearray(open('split.ico', 'rb').read()); d[2] = 2; open('split.cur', 'wb').write(d)"
convert split.png GIF87:split87.gif
convert -delay 10 split.png \( split.png -flop \) -loop 0 GIF:blink89.gif
convert split.png -type TrueColor split24.pcx
convert split.png -type Palette split8.pcx
convert split.png split.ppm
