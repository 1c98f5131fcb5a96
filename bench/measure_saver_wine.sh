#!/usr/bin/env bash
# Runs glimmerfall.scr full screen under Wine at its defaults on a private dummy Xorg server (so
# that it runs in its 800 x 600 mode) and prints the CPU share of one core of the saver, of the
# wineserver and of the X server, each on its own, and the saver's peak resident memory and that
# of all the prefix's processes together.
# Usage: bench/measure_saver_wine.sh [path/to/glimmerfall.scr] [seconds] [wine prefix]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
SCR=${1:-$here/../build-win/glimmerfall.scr}
seconds=${2:-30}
prefix=$(realpath -m "${3:-$here/../build-win/wine-prefix}")
source "$here/../tests/integration/xserver.sh"
source "$here/../tests/integration/lib.sh"
source "$here/../tests/wine/wine.sh"
wine_env "$prefix"
wine_booted "$prefix" || wine_boot_prefix "$prefix"
wine_test_begin "$prefix" xorg
GLIMMERFALL_DATA_DIR=$(winpath "$here/../data")
export GLIMMERFALL_DATA_DIR
settings_clear # the first-run defaults
saver_start bench /s
for _ in $(seq 600); do grep -q saver.running "$WORK/bench.trace" 2>/dev/null && break; sleep 0.1; done
sleep 2 # past the start
saver=$(saver_child "$SAVER_PARENT")
server=""
of_prefix() { { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; }
for pid in $(pgrep -f wineserver); do
    of_prefix "$pid" && server=$pid
done
xorg=${XSERVER_PIDS[0]}
prefix_pids() { # every process of the prefix: those whose environment names it
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        of_prefix "$pid" && echo "$pid"
    done
}
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ticks=$(getconf CLK_TCK)
s0=$(cpu "$saver") w0=$(cpu "$server") x0=$(cpu "$xorg") t0=$(date +%s%N)
sleep "$seconds"
s1=$(cpu "$saver") w1=$(cpu "$server") x1=$(cpu "$xorg") t1=$(date +%s%N)
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$saver/status")
all_kb=0 count=0
for pid in $(prefix_pids); do
    kb=$({ awk '/VmRSS/ {print $2}' "/proc/$pid/status"; } 2>/dev/null || echo 0)
    all_kb=$((all_kb + ${kb:-0})) count=$((count + 1))
done
screen=$(xrandr_screen)
xdotool key a
wait_gone "$SAVER_PARENT" 20 || true
awk -v s=$((s1 - s0)) -v w=$((w1 - w0)) -v x=$((x1 - x0)) -v t="$ticks" \
    -v ns=$((t1 - t0)) -v kb="$peak_kb" -v all="$all_kb" -v n="$count" -v screen="$screen" 'BEGIN {
        secs = ns / 1e9
        printf "screen: %s\n", screen
        printf "cpu share of one core, glimmerfall.scr: %.2f%%\n", 100 * s / t / secs
        printf "cpu share of one core, wineserver: %.2f%%\n", 100 * w / t / secs
        printf "cpu share of one core, X server: %.2f%%\n", 100 * x / t / secs
        printf "peak resident memory, glimmerfall.scr: %.1f MB\n", kb / 1024
        printf "resident memory, all %d processes of the prefix: %.1f MB\n", n, all / 1024
    }'
