#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds the simulator build with warnings as errors, runs every test, then
# the package check (scripts/checkpackage.sh: the seller .deb built, validated, installed and
# started). Arguments go to ctest. QUELBRIN_PACKAGE_CHECK=0 leaves the package check out.
# Ends with one result line per step; fails when either step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/build-env.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"

# Qt WebEngine refuses to start as root with its sandbox; windows need a display.
tests=passed
evidence=build/ci/test-evidence
rm -rf "$evidence"
(
    export QTWEBENGINE_DISABLE_SANDBOX=1
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
    xvfb-run -a -s "-screen 0 1600x1000x24" ctest --preset ci "$@"
) || tests=FAILED

package="skipped (QUELBRIN_PACKAGE_CHECK=0)"
if [ "${QUELBRIN_PACKAGE_CHECK:-1}" != 0 ]; then
    echo
    echo "== Package check =="
    start=$SECONDS
    if scripts/checkpackage.sh; then
        package="passed in $((SECONDS - start)) s"
    else
        package="FAILED"
    fi
fi

if [ "$tests" = FAILED ] && [ -d "$evidence" ]; then
    echo
    echo "Evidence of the failed end-to-end tests (windows, request log, status): $(pwd)/$evidence"
    find "$evidence" -type f | sort | sed 's/^/  /'
fi

echo
echo "Tests: $tests"
echo "Package check: $package"
[ "$tests" = passed ] && [ "$package" != FAILED ]
