#!/usr/bin/env bash
# The cross build's emulator: runs a Windows program under Wine as ctest (and test discovery) runs a
# native one. Wine's own diagnostics are off unless WINEDEBUG says otherwise, and the program's
# standard output loses the carriage returns of its text-mode line ends, so that test listings and
# output read as they do on Linux. The program's exit code is kept.
set -uo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
wine "$@" | tr -d '\r'
exit "${PIPESTATUS[0]}"
