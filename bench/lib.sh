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
