#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds the simulator build, starts the marketplace simulator and opens
# the program on this display. Sign in with the demo account the sign-in page shows. Closing the
# program stops the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset demo
cmake --build --preset demo

build=build/demo
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
http_port=$(cache_value QUELBRIN_SIM_HTTP_PORT)
https_port=$(cache_value QUELBRIN_SIM_HTTPS_PORT)
control_port=$(cache_value QUELBRIN_SIM_CONTROL_PORT)

"$build/tools/marketsim/marketsim" --cert "$build/testca" --http "$http_port" --https "$https_port" \
    --control "$control_port" --quiet &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true' EXIT

# Wait until the simulator answers (at most ten seconds).
for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$http_port") 2>/dev/null; then break; fi
    kill -0 "$simulator" 2>/dev/null || { echo "The simulator did not start." >&2; exit 1; }
    sleep 0.1
done

source scripts/engine-env.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run this from a desktop session (or under xvfb-run)." >&2
    exit 1
fi
"$build/src/quelbrin"
