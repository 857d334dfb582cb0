# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the scripts that drive the program against the simulator on a display of their own
# (scripts/screenshots.sh, bench/memory.sh): the simulator and its control interface, the window
# found by its title, clicks at places inside it and the demo sign-in. Expects $build, the
# simulator build tree.

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
control_port=$(cache_value QUELBRIN_SIM_CONTROL_PORT)

# Starts the simulator on the build's ports (extra arguments go to marketsim, e.g. --both-unrated 45)
# and waits until it answers; its process id is in $simulator.
start_simulator() {
    "$build/tools/marketsim/marketsim" --cert "$build/testca" --quiet \
        --http "$(cache_value QUELBRIN_SIM_HTTP_PORT)" --https "$(cache_value QUELBRIN_SIM_HTTPS_PORT)" \
        --control "$control_port" "$@" >/dev/null &
    simulator=$!
    for _ in $(seq 100); do
        control GET /health >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "The simulator did not answer on port $control_port." >&2
    return 1
}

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
# Gives up after TENTHS tenths of a second (600 when not given).
wait_until_quiet() { # [TENTHS]
    local last=-1 now same=0
    for _ in $(seq "${1:-600}"); do
        now=$(requests_so_far)
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        [ "$same" -ge 20 ] && { sleep 1; return 0; }
        last=$now
        sleep 0.1
    done
    echo "The program kept loading pages for $((${1:-600} / 10)) s." >&2
    return 1
}

# Waits up to a minute for a visible window whose title matches the pattern; its id is in $window.
find_window() { # TITLE-PATTERN
    window=""
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$window" ] && return 0
        sleep 0.1
    done
    echo "No window titled $1 showed." >&2
    return 1
}

# Places inside the program's window (it has a fixed size): the collect buttons and the rows of the
# left list; the account field of the simulator's sign-in page.
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" 1
    xdotool mousemove --window "$window" 1270 500 # away, so that nothing is drawn hovered
}
both_unrated_button() { click_at 78 128; } # 取双方未评价订单
buyer_rated_button() { click_at 78 168; }  # 取对方已评价订单

# Signs in on the sign-in page the program's window shows (over whatever the fields held), with the
# demo account or the LOGIN and PASSWORD given.
sign_in() { # [LOGIN PASSWORD]
    click_at 326 240
    xdotool key ctrl+a
    xdotool type --delay 40 "${1:-demo_seller}"
    xdotool key Tab ctrl+a
    xdotool type --delay 40 "${2:-demo123}"
    xdotool key Return
}
shops_menu() { click_at 80 56; } # the seller's picture opens the shops' menu
