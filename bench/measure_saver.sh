#!/usr/bin/env bash
# Runs the real saver under a private Xvfb for a while and prints its CPU share of one core and the
# X server's, its peak resident memory and the time from start to the first painted snow frame.
# Usage: [FLAKES=n] [MESSAGE_KB=n] [HOST=WxH] [PROFILE=folder] bench/measure_saver.sh [path/to/glimmerfall]
#        [seconds] [screen WxHxD] [arguments...]
# (by default 800x600x24, /s and the first-run settings; for hack mode, for example
# 1920x1080x24 --root; FLAKES sets the flake count in otherwise default settings; MESSAGE_KB shows
# a message of that many kilobytes with the clock on (rotation on, so that the clock ticks); HOST runs the
# saver as the settings tool's preview does, with --window-id and a host window of that size made
# by tests/integration/x11_probe, found beside the saver or named by PROBE; PROFILE records timer
# samples of the saver and the X server meanwhile with perf, into folder/saver.data)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
saver=${1:-$here/../build/glimmerfall}
seconds=${2:-60}
screen=${3:-800x600x24} # a screen with an 800 x 600 mode: no display message
shift $(($# < 3 ? $# : 3))
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(/s)
source "$here/../tests/integration/xserver.sh"
source "$here/../tests/integration/lib.sh"
source "$here/lib.sh"
start_xvfb "$screen"
xserver=${XSERVER_PIDS[0]}
work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT
# A runtime folder of its own: the instance lock lives there, and a saver that another run on
# this machine started must not make this one a second instance.
export XDG_CONFIG_HOME=$work/config GLIMMERFALL_TRACE=$work/trace XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
if [ -n "${FLAKES:-}${MESSAGE_KB:-}" ]; then
    mkdir -p "$XDG_CONFIG_HOME/Glimmerfall"
    initialised_settings 0 | sed "s/^Flakes=.*/Flakes=${FLAKES:-2000}/" | with_message "${MESSAGE_KB:-}" \
        >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"
fi
export GLIMMERFALL_DATA_DIR=${GLIMMERFALL_DATA_DIR:-$here/../data}
host_pid=""
if [ -n "${HOST:-}" ]; then
    probe=${PROBE:-$(dirname "$saver")/tests/x11_probe}
    "$probe" host "${HOST%x*}" "${HOST#*x}" >"$work/host.id" &
    host_pid=$!
    for _ in $(seq 50); do grep -qE '^[0-9]+$' "$work/host.id" 2>/dev/null && break; sleep 0.1; done
    args=(--window-id "$(printf '0x%x' "$(cat "$work/host.id")")")
    trap 'kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null; stop_xservers; rm -rf "$work"' EXIT
fi
"$saver" "${args[@]}" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q saver.running "$work/trace" 2>/dev/null && break; sleep 0.1; done
# A saver that switches display modes runs as the child of a small supervising parent.
parent=$pid
child=$(pgrep -P "$parent" | head -n 1 || true)
[ -n "$child" ] && pid=$child
profiler=""
if [ -n "${PROFILE:-}" ]; then
    mkdir -p "$PROFILE"
    perf record -q -g -o "$PROFILE/saver.data" -p "$pid,$xserver" -- sleep "$seconds" \
        >/dev/null 2>&1 &
    profiler=$!
fi
mapfile -t shares < <(cpu_shares "$seconds" "$pid" "$xserver")
[ -z "$profiler" ] || wait "$profiler" || true
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$parent"
wait "$parent" 2>/dev/null || true
first_frame=$(awk '/saver.running/ {print $1; exit}' "$work/trace")
awk -v saver="${shares[0]}" -v x="${shares[1]}" -v kb="$peak_kb" -v ff="$first_frame" 'BEGIN {
        printf "cpu share of one core: %s%%\n", saver
        printf "cpu share of one core, X server: %s%%\n", x
        printf "peak resident memory: %.1f MB\n", kb / 1024
        printf "start to first painted snow frame: %.2f s\n", ff
    }'
