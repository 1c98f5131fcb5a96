#!/usr/bin/env bash
# Instructions per flake and animation step, counted by callgrind: the steps' count at two
# lengths of run, so that the set-up and the settling steps cancel out. Instruction counts are the
# same on every run of the same binary, whatever else the machine is doing.
#   bench/snow_instructions.sh [BUILD_DIR] [FLAKES]   (a Release tree; default build, 100000)
set -euo pipefail
build=${1:-build}
flakes=${2:-100000}
program=$build/bench/snow_steps
[ -x "$program" ] || { echo "no $program: build the snow_steps target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count() { # count STEPS: the instructions of the whole program
    valgrind --tool=callgrind --callgrind-out-file="$work/out.$1" "$program" "$flakes" "$1" \
        >"$work/hash.$1" 2>"$work/log.$1"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log.$1"
}
short=$(count 10)
long=$(count 30)
awk -v s="$short" -v l="$long" -v f="$flakes" -v h="$(cat "$work/hash.30")" 'BEGIN {
    printf "flakes %d: %.1f instructions per flake-step (hash after 30 steps %s)\n",
        f, (l - s) / (20 * f), h }'
