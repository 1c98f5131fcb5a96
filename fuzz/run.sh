#!/usr/bin/env bash
# Runs the fuzz targets one after another, each in one process on one core and niced, and prints
# for each how many inputs it ran, the coverage it reached (libFuzzer's cov: code edges, ft:
# features) and how long it ran.
#
#   bash fuzz/run.sh [--seconds N] [--build DIR] [--check] [target ...]
#
# --seconds N  how long each target runs (default 60)
# --build DIR  a build folder configured with -DGLIMMERFALL_FUZZ=ON and built; without it the
#              targets are configured and built in build-fuzz (preset "fuzz", clang++-14)
# --check      for the test command: a fixed seed and a scratch corpus, removed afterwards;
#              otherwise the corpus grows from run to run in DIR/fuzz-corpus/<target>
# target       text_to_number, command_line, trace_values, midi_check, settings_file,
#              picture_file, registry_value (default: all)
#
# Each target starts from its committed seeds (fuzz/corpus/<target>), with the options in
# fuzz/<target>.options and the dictionary fuzz/<target>.dict if there is one. A broken property,
# a crash, a sanitizer report, a hang or a too large allocation ends that target's run: its input
# is kept in DIR/fuzz-faults/<target>/, the report is printed, and the script ends non-zero.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

seconds=60
build=""
check=0
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --check) check=1; shift ;;
    -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done

if [ -z "$build" ]; then
    build="$here/../build-fuzz" # the preset "fuzz" (CMakePresets.json)
    (cd "$here/.." && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2 >/dev/null)
fi
build="$(cd "$build" && pwd)"
if [ ${#targets[@]} -eq 0 ]; then
    for options in "$here"/*.options; do
        targets+=("$(basename "$options" .options)")
    done
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failed=0
printf '%-16s %12s %9s %6s %7s %8s %8s  %s\n' target executions exec/s cov ft corpus seconds result
for target in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$target"
    [ -x "$program" ] || { echo "no fuzz target $program" >&2; exit 2; }
    options=()
    while read -r option; do
        [ -n "$option" ] && [ "${option:0:1}" != "#" ] && options+=("$option")
    done <"$here/$target.options"
    [ -f "$here/$target.dict" ] && options+=("-dict=$here/$target.dict")
    if [ $check -eq 1 ]; then
        corpus="$scratch/$target"
        options+=(-seed=1)
    else
        corpus="$build/fuzz-corpus/$target"
    fi
    faults="$build/fuzz-faults/$target/"
    mkdir -p "$corpus" "$faults"
    log="$scratch/$target.log"

    started=$(date +%s%N)
    status=0
    nice -n 10 "$program" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$faults" "${options[@]}" "$corpus" "$here/corpus/$target" \
        >"$log" 2>&1 || status=$?
    ended=$(date +%s%N)

    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
    if [ -z "$executions" ]; then # ended by a fault: the last status line counts
        executions=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
    fi
    result=ok
    [ $status -eq 0 ] || result="FAULT (status $status)"
    printf '%-16s %12s %9s %6s %7s %8s %8s  %s\n' "$target" "${executions:-?}" "${rate:-?}" \
        "${cov:-?}" "${ft:-?}" "${corp:-?}" "$(((ended - started) / 1000000000))" "$result"
    if [ $status -ne 0 ]; then
        failed=1
        grep -E 'property broken|ERROR|SUMMARY|Test unit written|timeout|==[0-9]+==' "$log" |
            head -20 | sed 's/^/    /'
        echo "    the input is kept in $faults; run it again with: $program <that file>"
    fi
done
exit $failed
