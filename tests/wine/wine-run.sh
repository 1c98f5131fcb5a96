#!/usr/bin/env bash
# Runs a Windows program under Wine in the test run's prefix: wine-run.sh PREFIX PROGRAM [ARGS...].
# CTest starts every Windows test program through it. The prefix is booted here when the run's
# first test has not booted it yet (a test started on its own).
set -euo pipefail
source "$(dirname "$0")/wine.sh"
prefix=$1
shift
wine_env "$prefix"
if ! wine_booted "$prefix"; then
    exec 9>"$prefix.lock"
    flock 9
    wine_booted "$prefix" || wine_boot_prefix "$prefix"
    flock -u 9
fi
program=$1
shift
# A console program's lines end in CR LF under Wine; the test's output keeps plain lines.
wine "$program" "$@" 2> >(grep -v '^ALSA lib\|^$' >&2) | tr -d '\r'
exit "${PIPESTATUS[0]}"
