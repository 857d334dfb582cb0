#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package check: builds the seller .deb (scripts/package.sh), reads it back with dpkg-deb,
# has lintian check it (any error or warning fails; info and pedantic tags are shown), validates its
# desktop entry and AppStream metainfo, renders its manual page, installs it with dpkg, asks the
# installed program its version with no display at all, starts it from its desktop entry on a
# display of its own until its window shows, and closes it.
# The seller build has no simulator: what is checked is that it installs and starts.
# Ends with one line: "Package check: passed ..." or "Package check: FAILED at: <step>".
set -euo pipefail
cd "$(dirname "$0")/.."
app_id=org.quelbrin.Quelbrin

if [ "${1:-}" = "--on-display" ]; then
    # Runs inside xvfb-run: the command of the installed desktop entry, until its window shows.
    command=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop")
    source scripts/engine-env.sh
    # Folders of its own: the check neither touches the user's store nor hands over to a program
    # the user has running.
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
    export XDG_RUNTIME_DIR="$home/run"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    # Nothing leaves the machine: every host name fails to resolve, so the browser shows its
    # error page inside the window instead of the marketplace.
    export QTWEBENGINE_CHROMIUM_FLAGS="$QTWEBENGINE_CHROMIUM_FLAGS --host-resolver-rules=\"MAP * ~NOTFOUND\""
    $command &
    program=$!
    window=""
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --pid "$program" --name '^Quelbrin$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        kill -0 "$program" 2>/dev/null || { echo "The installed program ended before its window showed." >&2; exit 1; }
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "The installed program's window did not show within a minute." >&2
        kill "$program"
        exit 1
    fi
    echo "Window shown: \"$(xdotool getwindowname "$window")\" $(xwininfo -id "$window" | sed -n 's/^ *Width: //p')x$(xwininfo -id "$window" | sed -n 's/^ *Height: //p')"
    # Esc closes the main window, as a seller would.
    xdotool windowfocus --sync "$window" key Escape
    for _ in $(seq 300); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        echo "The installed program was still running half a minute after Esc." >&2
        kill "$program"
        exit 1
    fi
    wait "$program"
    exit
fi

step="building the package"
unpacked=""
report() {
    local status=$?
    [ -n "$unpacked" ] && rm -rf "$unpacked"
    [ "$status" -eq 0 ] || echo "Package check: FAILED at: $step"
}
trap report EXIT
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

scripts/package.sh
# package.sh leaves exactly one: it removes the old ones first.
deb=$(echo build/package/deb/quelbrin_*.deb)
[ -f "$deb" ]
name=$(basename "$deb")

step="dpkg-deb --info"
info=$(dpkg-deb --info "$deb")
echo "$info"
grep -q '^ Package: quelbrin$' <<<"$info"
# Computed from the binary: the browser engine's library must be among them.
grep -q '^ Depends: .*libqt6webenginewidgets6' <<<"$info"

step="dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
echo "$contents"
expected=("./usr/bin/quelbrin" "./usr/share/applications/$app_id.desktop"
    "./usr/share/metainfo/$app_id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "./usr/share/doc/quelbrin/copyright" "./usr/share/doc/quelbrin/changelog.gz"
    "./usr/share/man/man1/quelbrin.1.gz")
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$contents" || { echo "Missing from the package: $path" >&2; false; }
done

unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
step="the icon sizes"
for size in "${sizes[@]}"; do
    file "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" | grep -q "PNG image data, $size x $size," ||
        { echo "The ${size}x${size} icon is not a ${size}x${size} PNG." >&2; false; }
done

step="lintian"
# Lintian says it would rather not run as root; that line goes to standard error and means nothing here.
lintian --fail-on error,warning --display-level ">=pedantic" --display-experimental "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "lintian: no errors, no warnings"

step="desktop-file-validate"
desktop-file-validate "$unpacked/usr/share/applications/$app_id.desktop"

step="appstreamcli validate"
# --no-net: the screenshot's web address is not fetched, so the check needs no network.
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml"

step="the manual page"
# man's own check: groff's warnings, rendered as a terminal 80 columns wide would show it.
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$unpacked/usr/share/man/man1/quelbrin.1.gz" 2>&1 >/dev/null)
if [ -n "$man_warnings" ]; then
    echo "$man_warnings" >&2
    false
fi
echo "man: quelbrin.1 renders without a warning"

step="installing with dpkg"
installed_before=false
dpkg-query -W -f='${Status}' quelbrin 2>/dev/null | grep -q 'install ok installed' && installed_before=true
$SUDO dpkg -i "$deb"

step="the installed program's command line, with no display"
version=$(dpkg-deb --field "$deb" Version)
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
answer=$("${no_display[@]}" quelbrin --version) || { $installed_before || $SUDO dpkg -r quelbrin >/dev/null; false; }
echo "quelbrin --version: $answer"
if [ "$answer" != "quelbrin $version" ]; then
    echo "The installed program says \"$answer\"; the package is version $version." >&2
    $installed_before || $SUDO dpkg -r quelbrin >/dev/null
    false
fi

step="starting the installed program"
if ! xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --on-display; then
    $installed_before || $SUDO dpkg -r quelbrin >/dev/null
    false
fi
# A machine that did not have the package before the check does not keep it.
$installed_before || $SUDO dpkg -r quelbrin >/dev/null

step="done"
echo "Package check: passed ($name built, read back, lintian clean, validated, manual page rendered, installed, its version read with no display, started from its desktop entry and closed)"
