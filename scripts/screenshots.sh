#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the program against the simulator for the README, on a display of its own (Xvfb):
# the sign-in page, the seller's identity picked up, both lists filled and a rating page, saved as
# docs/signin.png, docs/identity.png, docs/lists.png and docs/rating.png.
# QUELBRIN_BUILD_DIR picks the simulator build tree (default build/demo, configured when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
    scripts/setup.sh
    build="${QUELBRIN_BUILD_DIR:-build/demo}"
    [ -f "$build/CMakeCache.txt" ] || cmake --preset demo -B "$build" >/dev/null
    cmake --build "$build" --target quelbrin marketsim
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --on-display "$build"
fi
build="$2"
out=docs
mkdir -p "$out"
# A first start: no lists kept from an earlier run, no sign-in kept by the browser profile, and no
# program of the user's that a second start would hand over to.
home=$(mktemp -d)
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
control_port=$(cache_value QUELBRIN_SIM_CONTROL_PORT)

"$build/tools/marketsim/marketsim" --cert "$build/testca" --quiet \
    --http "$(cache_value QUELBRIN_SIM_HTTP_PORT)" --https "$(cache_value QUELBRIN_SIM_HTTPS_PORT)" \
    --control "$control_port" >/dev/null &
simulator=$!
program=""
stop_all() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    kill "$simulator" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap stop_all EXIT

# The simulator's control interface, over bash's own TCP (no HTTP client needed).
control() { # METHOD PATH
    exec 3<>"/dev/tcp/127.0.0.1/$control_port" || return 1
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n' "$1" "$2" >&3
    cat <&3
    exec 3<&-
}
requests_so_far() { control GET /log | grep -cE '"seq": *[0-9]+' || true; }
# Waits until the simulator has been asked for a page on HOST.
wait_for_host() {
    local log
    for _ in $(seq 600); do
        log=$(control GET /log) || true
        grep -qE "\"host\": *\"$1\"" <<<"$log" && return 0
        sleep 0.1
    done
    echo "No request for $1 reached the simulator." >&2
    return 1
}
# Waits until the program has sent no request for two seconds: its pages and their pictures are in.
wait_until_quiet() {
    local last=-1 now same=0
    for _ in $(seq 600); do
        now=$(requests_so_far)
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        [ "$same" -ge 20 ] && { sleep 1; return 0; }
        last=$now
        sleep 0.1
    done
    echo "The program kept loading pages for a minute." >&2
    return 1
}
shot() {
    import -window "$window" "$out/$1.png"
    echo "Saved $out/$1.png"
}
# Places inside the window (it has a fixed size): the collect buttons and the rows of the
# left list; the account field of the simulator's sign-in page.
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" 1
    xdotool mousemove --window "$window" 1270 500 # away, so that nothing is drawn hovered
}

for _ in $(seq 100); do
    control GET /health >/dev/null 2>&1 && break
    sleep 0.1
done

source scripts/engine-env.sh
"$build/src/quelbrin" &
program=$!
window=""
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Quelbrin$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "The program's window did not show." >&2; exit 1; }

wait_for_host login.market.test
wait_until_quiet
shot signin

control POST /log/clear >/dev/null
click_at 326 240
xdotool type --delay 40 demo_seller
xdotool key Tab
xdotool type --delay 40 demo123
xdotool key Return
wait_for_host img.market.test
wait_until_quiet
echo "Window title after sign-in: $(xdotool getwindowname "$window")"
shot identity

click_at 78 128 # 取双方未评价订单
sleep 1
wait_until_quiet
click_at 78 168 # 取对方已评价订单
sleep 1
wait_until_quiet
# One notch down the left list brings the nick with an emoji into view.
xdotool mousemove --window "$window" 400 100 click 5 mousemove --window "$window" 1270 500
sleep 1
shot lists

control POST /log/clear >/dev/null
click_at 300 43 2 # double-click the second order shown in the left list
wait_for_host rate.market.test
wait_until_quiet
shot rating

xdotool windowfocus --sync "$window" key Escape
wait "$program" || true
program=""
