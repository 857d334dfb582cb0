#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the avatar placeholder (a white 评 on a blue square, 80 x 80) and the tray icon (the menu
# entry's icon at 64 x 64), kept as resources. Needs ImageMagick, the WenQuanYi Micro Hei font and
# rsvg-convert; run once, commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei')
convert -size 80x80 xc:'#1f5fbf' -font "$font" -fill white -pointsize 58 -gravity center \
    -annotate +0+0 '评' -strip PNG32:avatar-placeholder.png
rsvg-convert -w 64 -h 64 ../../../packaging/quelbrin.svg -o tray-icon.png
