# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the scripts that open the program. The browser engine logs every certificate it
# refuses, and it refuses the simulator's once before the program accepts it; so keep its log to
# fatal errors and drop Qt's report of the engine's start-up settings. Appended: a log level or
# logging rules the user set already still hold.
case " ${QTWEBENGINE_CHROMIUM_FLAGS:-} " in
*" --log-level="*) ;;
*) export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:+$QTWEBENGINE_CHROMIUM_FLAGS }--log-level=3" ;;
esac
export QT_LOGGING_RULES="qt.webenginecontext.info=false${QT_LOGGING_RULES:+;$QT_LOGGING_RULES}"
# The browser engine refuses to run as root with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
