#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the marketplace simulator on the ports and certificates of the demo build (building it first
# when needed) and runs it until Ctrl-C. Extra arguments go to marketsim, e.g. --seed 7.
# MARKETSIM_BUILD_DIR picks another simulator build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${MARKETSIM_BUILD_DIR:-build/demo}"
# The build speaks only when it fails.
quiet() {
  local log
  log=$("$@" 2>&1) || { echo "$log" >&2; return 1; }
}
if [ ! -f "$build/CMakeCache.txt" ]; then
  scripts/setup.sh
  quiet cmake --preset demo -B "$build"
fi
quiet cmake --build "$build" --target marketsim -j2
setting() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
exec "$build/tools/marketsim/marketsim" \
  --http "$(setting QUELBRIN_SIM_HTTP_PORT)" --https "$(setting QUELBRIN_SIM_HTTPS_PORT)" \
  --control "$(setting QUELBRIN_SIM_CONTROL_PORT)" --cert "$build/testca" "$@"
