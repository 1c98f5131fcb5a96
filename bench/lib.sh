#!/usr/bin/env bash
# Shared helpers of the measuring scripts: CPU time of processes read from /proc, as a share of one
# core over a wall-clock interval.

# cpu_ticks PID: user plus system time of the process (all its threads), in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# cpu_shares SECONDS PID...: sleeps SECONDS and prints, one per line and in the order given, each
# process's CPU time over that interval as a percentage of one core.
cpu_shares() {
    local seconds=$1 pid t0 t1 ticks
    shift
    local -a before=() after=()
    ticks=$(getconf CLK_TCK)
    for pid in "$@"; do before+=("$(cpu_ticks "$pid")"); done
    t0=$(date +%s%N)
    sleep "$seconds"
    for pid in "$@"; do after+=("$(cpu_ticks "$pid")"); done
    t1=$(date +%s%N)
    local i
    for i in "${!before[@]}"; do
        awk -v c=$((after[i] - before[i])) -v t="$ticks" -v ns=$((t1 - t0)) \
            'BEGIN { printf "%.2f\n", 100 * c / t / (ns / 1e9) }'
    done
}

# with_message KB: copies an INI settings text (as tests/integration/lib.sh's initialised_settings
# writes it) from stdin to stdout with a message of KB kilobytes of words at 20 points, the clock
# and rotation on (so that the clock ticks every second; a scene changes once an hour). KB empty:
# the text as it is.
with_message() {
    [ -z "${1:-}" ] && { cat; return; }
    python3 -c '
import sys
kb = int(sys.argv[1])
words = "Merry Christmas and a happy new year to everyone at home "
message = (words * (kb * 1024 // len(words) + 1))[: kb * 1024].strip()
text = sys.stdin.read()
text = text.replace("CkRotate=0", "CkRotate=1\nRotateBG=60")
text = text.replace("ShowMsg=0", "ShowMsg=1\nFontSize=20\nMessage=" + message)
text = text.replace("Calendar=0", "Calendar=1")
sys.stdout.write(text)' "$1"
}
