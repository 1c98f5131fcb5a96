#!/usr/bin/env bash
# Runs glimmerfall.scr full screen under Wine on a private dummy Xorg server (so that it runs in
# its 800 x 600 mode) at several flake counts, and before it a full-screen black window that does
# nothing else (tests/wine/empty_window.cpp) on the same 800 x 600 screen: what Wine costs for a
# window that only sits there, and for one whose only work is a timer of the saver's step period. Prints a table of the CPU share of one core of the program, of the
# prefix's wineserver and of the X server, each on its own and in all, the program's peak resident
# memory, and after it the resident memory of all the prefix's processes during the last run.
# MESSAGE_KB=n shows a message of that many kilobytes with the clock on in every saver run.
# Usage: [FLAKES="2000 10000 32000"] [MESSAGE_KB=n] [PROFILE=folder] bench/measure_saver_wine.sh [path/to/glimmerfall.scr]
#        [seconds] [wine prefix] [path/to/empty_window.exe]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
SCR=$(realpath "${1:-$here/../build-win/glimmerfall.scr}")
seconds=${2:-30}
prefix=$(realpath -m "${3:-$here/../build-win/wine-prefix}")
empty=$(realpath "${4:-$(dirname "$SCR")/tests/empty_window.exe}")
read -r -a counts <<<"${FLAKES:-2000 10000 32000}"
source "$here/../tests/integration/xserver.sh"
source "$here/../tests/integration/lib.sh"
source "$here/../tests/wine/wine.sh"
source "$here/lib.sh"
wine_env "$prefix"
wine_booted "$prefix" || wine_boot_prefix "$prefix"
wine_test_begin "$prefix" xorg
GLIMMERFALL_DATA_DIR=$(winpath "$here/../data")
export GLIMMERFALL_DATA_DIR
xorg=${XSERVER_PIDS[0]}

# Only this prefix's processes: other prefixes may run the same programs on this machine.
of_prefix() { { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; }
# prefix_pids [PATTERN]: this prefix's processes (whose command line matches PATTERN), oldest first.
prefix_pids() {
    local pid
    for pid in $(pgrep -f "${1:-.}" | sort -n); do
        of_prefix "$pid" && echo "$pid"
    done
    return 0
}

# measure NAME PID: prints "NAME program wineserver xserver peak_kb" over the measured interval.
# With PROFILE=folder set, perf records timer samples of the three processes meanwhile, into
# folder/<NAME>.data.
measure() {
    local server profiler=""
    server=$(prefix_pids '(^|/)wineserver' | tail -n 1)
    if [ -n "${PROFILE:-}" ]; then
        mkdir -p "$PROFILE"
        perf record -q -g -o "$PROFILE/${1// /-}.data" -p "$2,$server,$xorg" -- sleep "$seconds" \
            >/dev/null 2>&1 &
        profiler=$!
    fi
    mapfile -t shares < <(cpu_shares "$seconds" "$2" "$server" "$xorg")
    [ -z "$profiler" ] || wait "$profiler" || true
    echo "$1 ${shares[*]} $(awk '/VmHWM/ {print $2}' "/proc/$2/status")"
}

# The prefix's memory during the last run: every process whose environment names the prefix.
prefix_memory() {
    local pid kb all=0 count=0
    for pid in $(prefix_pids); do
        kb=$({ awk '/VmRSS/ {print $2}' "/proc/$pid/status"; } 2>/dev/null || echo 0)
        all=$((all + ${kb:-0})) count=$((count + 1))
    done
    echo "$count $all"
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
rows=()
# The empty window on the saver's screen, 800 x 600 at 85 Hz (the mode the saver picks here):
# once as it is, once with a timer of the saver's step period (30 ms) whose ticks do nothing.
for period in "" 30; do
    xrandr --output DUMMY0 --mode 800x600 --rate 85 >/dev/null
    wine "$empty" $period >/dev/null 2>&1 &
    window=""
    for _ in $(seq 100); do
        window=$(prefix_pids '^[^ ]*empty_window\.exe( |$)' | tail -n 1)
        [ -n "$window" ] && xdotool search --onlyvisible --name '^Empty window$' >/dev/null 2>&1 &&
            break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the empty window did not appear" >&2; exit 1; }
    sleep 2 # past the start
    rows+=("$(measure "empty window${period:+ $period}" "$window")")
    wineserver_stop "$prefix"
    wine_reset_display
done

for n in "${counts[@]}"; do
    # regedit's exit status says nothing here: the value read back does.
    initialised_settings 0 | sed "s/^Flakes=.*/Flakes=$n/" | with_message "${MESSAGE_KB:-}" |
        settings_import || true
    wine reg query 'HKCU\Software\VB and VBA Program Settings\GlimmerQ\Settings' /v Flakes \
        2>/dev/null | tr -d '\r' | grep -q "REG_SZ[[:space:]]*$n\$" || {
        echo "the flake count $n did not reach the registry" >&2
        exit 1
    }
    saver_start "bench$n" /s
    for _ in $(seq 600); do
        grep -q saver.running "$WORK/bench$n.trace" 2>/dev/null && break
        sleep 0.1
    done
    sleep 2 # past the start
    # The saver that the full-screen run's supervisor started: the newest of this prefix.
    saver=$(prefix_pids '^[^ ]*glimmerfall\.scr( |$)' | tail -n 1)
    [ -n "$saver" ] && [ "$saver" != "$SAVER_PARENT" ] || {
        echo "no saver runs at $n flakes" >&2
        exit 1
    }
    rows+=("$(measure "glimmerfall.scr $n" "$saver")")
    memory=$(prefix_memory)
    screen=$(xrandr_screen)
    xdotool key a
    wait_gone "$SAVER_PARENT" 20 || true
    wineserver_stop "$prefix"
    wine_reset_display
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "saver's screen: $screen"
printf '%s\n' "${rows[@]}" | awk -v s="$seconds" 'BEGIN {
        printf "CPU share of one core under Wine, %s s each, dummy Xorg at 800 x 600\n", s
        printf "| program | flakes | program | wineserver | X server | in all | over the empty window | peak memory |\n"
        printf "|---|---|---|---|---|---|---|---|\n"
    }
    {
        n = NF; kb = $n; x = $(n - 1); w = $(n - 2); p = $(n - 3); all = p + w + x
        if ($1 == "empty") {
            if (NR == 1)
                base = all
            what = NF == 7 ? "empty window, a " $3 " ms timer doing nothing" : "empty window"
            printf "| %s | | %.2f %% | %.2f %% | %.2f %% | %.2f %% | | %.1f MB |\n",
                   what, p, w, x, all, kb / 1024
        } else {
            printf "| glimmerfall.scr | %d | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.1f MB |\n",
                   $2, p, w, x, all, all - base, kb / 1024
        }
    }'
read -r count all_kb <<<"$memory"
awk -v n="$count" -v kb="$all_kb" 'BEGIN {
    printf "resident memory of all %d processes of the prefix (last run): %.1f MB\n", n, kb / 1024 }'
