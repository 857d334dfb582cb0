#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the program against the simulator for the README, on a display of its own (Xvfb):
# the sign-in page, the seller's identity picked up, both lists filled, a rating page, the shops'
# menu with a second shop added, 运行记录 and 设置, saved as docs/signin.png, docs/identity.png,
# docs/lists.png, docs/rating.png, docs/shops.png, docs/runlog.png and docs/settings.png.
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

source scripts/drive.sh
simulator=""
program=""
stop_all() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$simulator" ] && kill "$simulator" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap stop_all EXIT
start_simulator

shot() {
    import -window "$window" "$out/$1.png"
    echo "Saved $out/$1.png"
}
source scripts/engine-env.sh
"$build/src/quelbrin" &
program=$!
find_window '^Quelbrin$'

wait_for_host login.market.test
wait_until_quiet
shot signin

control POST /log/clear >/dev/null
sign_in
wait_for_host img.market.test
wait_until_quiet
echo "Window title after sign-in: $(xdotool getwindowname "$window")"
shot identity

both_unrated_button
sleep 1
wait_until_quiet
buyer_rated_button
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

# A second shop, added from the picture's menu, and the menu naming both.
control POST /log/clear >/dev/null
shops_menu
sleep 1
xdotool key Up Up Return # 添加店铺…
wait_for_host login.market.test
wait_until_quiet
sign_in hill_seller hill123
wait_for_host img.market.test
wait_until_quiet
shops_menu
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "620x240+$X+$Y" "$out/shops.png"
echo "Saved $out/shops.png"
xdotool key Escape

# 运行记录, from a click on the status bar's text: a line for each of the runs above.
main=$window
eval "$(xdotool getwindowgeometry --shell "$main")"
click_at 300 $((HEIGHT - 10))
find_window '^运行记录$'
sleep 1
shot runlog

# 设置 from Ctrl+, in the window, at the page of both shops' 临期自动好评.
window=$main
xdotool windowfocus --sync "$window" key ctrl+comma
find_window '^设置$'
xdotool windowfocus --sync "$window" key Down Down Down
sleep 1
shot settings

window=$main
xdotool windowfocus --sync "$window" key Escape
wait "$program" || true
program=""
