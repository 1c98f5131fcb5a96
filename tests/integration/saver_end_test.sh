#!/usr/bin/env bash
# The saver's end while a song plays: two keys released in the same moment, SIGTERM and SIGINT, at
# moments spread over the second of the song timer. Every end exits with status 0, faultless, and
# gives the input back.
# Usage: saver_end_test.sh SAVER DATA_DIR PROBE
set -u
saver=$1
data=$2
probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
start_xvfb 800x600x24 || exit 1

work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT
saver_environment "$work" "$data"
# Few flakes: the snow's start under the sanitizers would take most of each run.
initialised_settings 0 | sed 's/^Flakes=.*/Flakes=300/' >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"

ends=(keys term int)
runs=9
for ((run = 0; run < runs; run++)); do
    how=${ends[run % 3]}
    # The song timer ticks once a second from the song's start: the ends fall at nine points of
    # that second.
    delay=$(printf '0.%03d' $((run * 1000 / runs)))
    trace=$work/end$run.trace
    GLIMMERFALL_TRACE=$trace "$saver" /s >>"$work/saver.log" 2>&1 &
    pid=$!
    if ! wait_for "$trace" 'saver.grab keyboard=1' 15 || ! wait_for "$trace" 'song.started' 15; then
        check "run $run starts and plays" false
        kill -KILL "$pid" 2>/dev/null
        continue
    fi
    sleep "$delay"
    case $how in
    keys)
        xdotool keydown a keydown b
        xdotool keyup --delay 0 a b
        ;;
    term) kill -TERM "$pid" ;;
    int) kill -INT "$pid" ;;
    esac
    if ! wait_gone "$pid" 10; then
        check "run $run ends" false
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid"
    status=$?
    check "end by $how ${delay} s after a song tick: status $status" test "$status" -eq 0
    check "... traced once" test "$(grep -c 'saver.end' "$trace")" -eq 1
    check "... input free" test "$("$probe" grab)" = free
done
faults=$(grep -Ec 'ERROR: AddressSanitizer|runtime error:|Segmentation fault' "$work/saver.log")
check "no run reports a fault ($faults)" test "$faults" -eq 0
[ "$faults" -eq 0 ] || grep -E -m5 'SUMMARY|runtime error:' "$work/saver.log"
summary
