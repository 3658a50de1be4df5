#!/usr/bin/env bash
# The cross build's emulator: runs a Windows program under Wine as ctest (and test discovery) runs a
# native one. Wine's own diagnostics are off unless WINEDEBUG says otherwise, and the program's
# standard output loses the carriage returns of its text-mode line ends, so that test listings and
# output read as they do on Linux. The program's exit code is kept; a program that is not there
# (a test program the build was not asked for) exits with 77, which ctest counts as skipped.
set -uo pipefail
if [ ! -e "$1" ]; then
    echo "not built: $1"
    exit 77
fi
export WINEDEBUG="${WINEDEBUG:--all}"
wine "$@" | tr -d '\r'
exit "${PIPESTATUS[0]}"
