#!/usr/bin/env bash
# Draws the avatar placeholder (a white 评 on a blue square, 80 x 80) kept as a resource.
# Needs ImageMagick and the WenQuanYi Micro Hei font; run once, commit the PNG.
set -euo pipefail
cd "$(dirname "$0")"
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei')
convert -size 80x80 xc:'#1f5fbf' -font "$font" -fill white -pointsize 58 -gravity center \
    -annotate +0+0 '评' -strip PNG32:avatar-placeholder.png
