#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the program, its simulator and its tests need. Quiet when all is there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git openssl ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  libgl-dev libcurl4-openssl-dev libboost-regex-dev libcpp-httplib-dev libssl-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  xvfb xauth x11-utils fonts-wqy-microhei fonts-noto-color-emoji
  # A private session bus for the desktop-notification test.
  dbus-daemon dbus-session-bus-common
  # The .deb and its checks; the icon's PNG sizes are rendered from its SVG.
  dpkg-dev file desktop-file-utils appstream librsvg2-bin lintian man-db groff-base
  # Driving and photographing the window for the README's pictures.
  xdotool imagemagick
  # The PCX fixtures are made by netpbm and ImageMagick and checked against pcxtoppm.
  netpbm
  # The zone table of the days-left tests.
  tzdata
  # Reading exported CSV back as a spreadsheet script would.
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
