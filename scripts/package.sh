#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the seller build (the real marketplace) and makes its Debian package; prints its path last.
# Install it with: sudo apt install ./build/package/deb/quelbrin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/build-env.sh
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build/package/deb/*.deb
if ! log=$(cpack --config build/package/CPackConfig.cmake 2>&1); then
    echo "$log" >&2
    exit 1
fi
ls "$PWD"/build/package/deb/*.deb
