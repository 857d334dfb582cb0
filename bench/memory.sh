#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's memory beside a bare Qt WebEngine window's (bench/barewindow.cpp), run by hand:
# both show the simulator's sold-orders page, signed in, on a display of their own (Xvfb, with a
# session bus of its own), one after the other so that neither shares the other's pages. For each
# it sums the proportional set size (PSS) over the whole process tree (the program and every engine
# process under it; the simulator runs apart and is left out) and gives the tree, its own process,
# and the program's figures over the bare window's: at idle once signed in, at the peak of a
# 45-order run (取双方未评价订单, sampled every 0.2 s) and at idle again after it.
# The PSS is taken as if nothing else ran on the machine (bench/treepss.cpp, root only): the
# kernel's own PSS falls by a quarter whenever anybody's engine program runs beside ours (a test,
# another checkout), so it is shown apart.
#
#   bench/memory.sh [--runs N] [--detail] [--smaps DIR] [--program-env NAME=VALUE]...
#     --runs N   starts of each, 3 when not given; the median is shown with the lowest and highest
#     --detail   also prints every sample, with the tree split by kind of process
#     --smaps DIR  keeps /proc/PID/smaps of each process at each figure in DIR, for a closer look
#     --program-env NAME=VALUE  starts the program (not the bare window) with it, for trying a
#                setting out (e.g. GLIBC_TUNABLES=glibc.malloc.arena_max=2); may be repeated
# QUELBRIN_BUILD_DIR picks the simulator build tree with benchmarks (default build/ci, configured
# with the ci preset when missing). Figures are MiB (2^20 bytes).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-display" ]; then
    runs=3 detail=0 smaps="" program_env=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --detail) detail=1; shift ;;
        --smaps) smaps=$(realpath -m "$2"); mkdir -p "$smaps"; shift 2 ;;
        --program-env) program_env+=("$2"); shift 2 ;;
        *) sed -n '3,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
        esac
    done
    scripts/setup.sh
    source scripts/build-env.sh
    build="${QUELBRIN_BUILD_DIR:-build/ci}"
    [ -f "$build/CMakeCache.txt" ] || cmake --preset ci -B "$build" >/dev/null
    cmake --build "$build" --target quelbrin marketsim barewindow treepss
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --on-display "$build" "$runs" "$detail" "$smaps" \
        ${program_env[@]+"${program_env[@]}"}
fi
build="$2" runs="$3" detail="$4" smaps="$5"
program_env=("${@:6}")

home=$(mktemp -d)
samples="$home/samples"
export HOME="$home/home" XDG_DATA_HOME="$home/home/data" XDG_CONFIG_HOME="$home/home/config"
export XDG_CACHE_HOME="$home/home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fresh_home() { rm -rf "$HOME" && mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"; }
fresh_home

source scripts/drive.sh
simulator=""
program=""
sampler=""
stop_all() {
    [ -n "$sampler" ] && kill "$sampler" 2>/dev/null
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$simulator" ] && kill "$simulator" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap stop_all EXIT
# The 45-order run of tests/e2e/remembers_test.cpp: 45 orders neither side has rated, each with its deal time.
scenario="seed=83&bothUnrated=45&buyerRated=0&sellerRated=1&noDealTime=0"
start_simulator --seed 83 --both-unrated 45 --buyer-rated 0 --seller-rated 1 --no-deal-time 0
source scripts/engine-env.sh

# One line: the tree's memory and its own process's as if nothing else ran, the kernel's PSS of
# both, and the share of each kind of engine process (KiB; see bench/treepss.cpp).
sample_tree() { # ROOT
    "$build/bench/treepss" "$1"
}
# Samples ROOT's tree every 0.2 s into FILE until killed.
sample_into() { # ROOT FILE
    while kill -0 "$1" 2>/dev/null; do
        sample_tree "$1" >>"$2"
        sleep 0.2
    done
}
# With --smaps: every process's smaps into DIR/NAME-PID-KIND.
keep_smaps() { # ROOT NAME
    [ -n "$smaps" ] || return 0
    local pid kind
    "$build/bench/treepss" --list "$1" | while read -r pid kind; do
        cp "/proc/$pid/smaps" "$smaps/$2-$pid-$kind" 2>/dev/null || true
    done
}
# Idle: five samples a second apart; the line with the median tree.
idle_sample() { # ROOT
    local file="$samples.idle"
    : >"$file"
    for _ in 1 2 3 4 5; do
        sample_tree "$1" >>"$file"
        sleep 1
    done
    sort -n "$file" | sed -n 3p
}
# Gives up: says what and keeps a picture of the window.
fail() { # TEXT
    local picture=/tmp/quelbrin-memory-failure.png
    import -window "$window" "$picture" 2>/dev/null && echo "$1 The window is in $picture." >&2 || echo "$1" >&2
    exit 1
}
# Signs in, once more if the window's title does not turn to the seller's name (the program's sign
# that the identity was picked up, which unlocks the buttons) within half a minute.
signed_in() { # PID
    for _ in 1 2; do
        sign_in
        for _ in $(seq 300); do
            [ "$(xdotool getwindowname "$window" 2>/dev/null)" != Quelbrin ] && break 2
            sleep 0.1
        done
    done
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" != Quelbrin ] || fail "The sign-in did not go through."
    wait_for_host img.market.test
    wait_until_quiet
}
# Clicks 取双方未评价订单, again if no page is asked for within ten seconds.
run_started() { # PID
    for _ in 1 2 3; do
        both_unrated_button
        for _ in $(seq 100); do
            [ "$(requests_so_far)" -gt 0 ] && return 0
            sleep 0.1
        done
    done
    fail "The run did not start."
}
note() { [ "$detail" = 1 ] && echo "  $*" >&2 || true; }
# Ends PID, by Esc on its window first when asked (the program saves its settings as it closes).
end_program() { # PID [escape]
    [ "${2:-}" = escape ] && { xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true; }
    for _ in $(seq 100); do
        [ "${2:-}" = escape ] || break
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    # Engine processes end with their program's channel.
    sleep 2
}
[ "$(id -u)" -eq 0 ] ||
    echo "Note: not root, so the page frames are hidden: the figures are the kernel's PSS, which other engine programs running now lower." >&2

sold_orders="https://$(cache_value QUELBRIN_TRADE_HOST)/trade/itemlist/list_sold_items.htm"
bare=() ; idle=() ; peak=() ; after=()
for run in $(seq "$runs"); do
    echo "Run $run of $runs: the bare window" >&2
    control POST "/reset?$scenario" >/dev/null
    cookie=$(control POST /signin | grep -oE '"cookie": *"[^"]*"' | sed -E 's/.*: *"(.*)"/\1/')
    "$build/bench/barewindow" "$sold_orders" "$cookie" &
    program=$!
    find_window '^barewindow$'
    wait_for_host trade.market.test
    wait_until_quiet
    if control GET /log | grep -qE '"host": *"login\.'; then
        echo "The bare window was sent to the sign-in page: its cookie did not hold." >&2
        exit 1
    fi
    sleep 5
    bare+=("$(idle_sample "$program")")
    keep_smaps "$program" "bare$run"
    note "bare window, idle: ${bare[-1]}"
    end_program "$program"
    program=""

    echo "Run $run of $runs: the program" >&2
    # A first start each time: no lists, no profile, no sign-in kept.
    fresh_home
    control POST "/reset?$scenario" >/dev/null
    env ${program_env[@]+"${program_env[@]}"} "$build/src/quelbrin" &
    program=$!
    find_window '^Quelbrin$'
    wait_for_host login.market.test
    wait_until_quiet
    control POST /log/clear >/dev/null
    signed_in "$program"
    sleep 5
    idle+=("$(idle_sample "$program")")
    keep_smaps "$program" "idle$run"
    note "program, idle: ${idle[-1]}"

    control POST /log/clear >/dev/null
    : >"$samples.run"
    sample_into "$program" "$samples.run" &
    sampler=$!
    run_started "$program"
    wait_until_quiet 3000
    kill "$sampler" && wait "$sampler" 2>/dev/null || true
    sampler=""
    details=$(control GET /log | grep -cE '"path": *"/trade/detail/trade_item_detail.htm"' || true)
    [ "$details" -ge 45 ] || fail "The run read $details deal times, not 45."
    peak+=("$(sort -n "$samples.run" | tail -1)")
    note "program, peak of the run ($(wc -l <"$samples.run") samples): ${peak[-1]}"
    [ "$detail" = 1 ] && sed 's/^/    /' "$samples.run" >&2
    sleep 5
    after+=("$(idle_sample "$program")")
    keep_smaps "$program" "after$run"
    note "program, idle after the run: ${after[-1]}"
    end_program "$program" escape
    program=""
done

# Median (lowest-highest) in MiB of field F of the lines given.
summary() { # F LINE...
    local f="$1"
    shift
    printf '%s\n' "$@" | awk -v f="$f" '{ print $f / 1024 }' | sort -n | awk '
        { v[NR] = $1 }
        END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            if (NR > 1) printf "%.1f (%.1f-%.1f)", m, v[1], v[NR]; else printf "%.1f", m
        }'
}
median_of() { # F LINE...
    local f="$1"
    shift
    printf '%s\n' "$@" | awk -v f="$f" '{ print $f / 1024 }' | sort -n | awk '
        { v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

echo
echo "MiB, PSS as if alone on the machine; median (lowest-highest) of $runs starts each. Ratios: medians over the bare window's at idle."
row() { # NAME LINES-ARRAY [ratios]
    declare -n lines="$2"
    local ratios="" kernel
    if [ -n "${3:-}" ]; then
        ratios="$(ratio "$(median_of 1 "${lines[@]}")" "$(median_of 1 "${bare[@]}")")"
        ratios="$ratios   $(ratio "$(median_of 2 "${lines[@]}")" "$(median_of 2 "${bare[@]}")")"
    fi
    kernel="$(printf "%.1f / %.1f" "$(median_of 3 "${lines[@]}")" "$(median_of 4 "${lines[@]}")")"
    printf '%-32s %-22s %-22s %-16s %s\n' "$1" "$(summary 1 "${lines[@]}")" "$(summary 2 "${lines[@]}")" \
        "$ratios" "$kernel"
}
printf '%-32s %-22s %-22s %-16s %s\n' "" "whole tree" "own process" "tree   own" "kernel's PSS tree / own"
row "bare engine window, idle" bare
row "program signed in, idle" idle ratios
row "program, peak of a 45-order run" peak ratios
row "program, idle after the run" after ratios
