#!/usr/bin/env bash
# Installs what is needed, builds the simulator build with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"
# Qt WebEngine refuses to start as root with its sandbox; windows need a display.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest --preset ci "$@"
