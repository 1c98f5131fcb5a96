#!/usr/bin/env bash
# glimmerfall.scr under Wine against the faults that can be made there, one row each (beside
# tests/integration/fault_matrix.sh): a data folder that is missing, or holds empty, huge and
# many-scan pictures and empty or huge songs; the saver killed at random moments; the X server
# going away. The saver runs on and a key ends it with the desktop's mode back; a kill leaves the
# mode to the supervising parent; nothing is left running or hanging.
# Usage: fault_matrix_test.sh GLIMMERFALL_SCR WINEPREFIX DATA_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
data=$3
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xorg || exit 1
SCR=$1
desktop="1024x768 1024x768@60.00"

wait_running() { wait_for "$WORK/$1.trace" 'saver\.running' 60; }
end_with_key() {
    xdotool key a
    wait_gone "$SAVER_PID" 20 && [ "$(xrandr_screen)" = "$desktop" ]
}
{
    initialised_settings 0
    echo "Music1=1"
} | settings_import

# data_row NAME FOLDER: the saver runs over the folder, passes over what it cannot show or play,
# and a key ends it.
data_row() {
    GLIMMERFALL_DATA_DIR=$(winpath "$2") saver_start "$1" /s
    check "data $1: the saver runs" wait_running "$1" || show_trace "$1"
    check "data $1: ... on the picture it had" wait_for "$WORK/$1.trace" 'scene\.kept scene=1' 5
    check "data $1: ... and passes over the song" wait_for "$WORK/$1.trace" 'sound\.failed' 10
    check "data $1: a key ends it with the mode back" end_with_key
}
data_row missing "$WORK/no-such-folder"
odd=$WORK/odd
mkdir -p "$odd/BMP" "$odd/Music"
: >"$odd/BMP/scene1.jpg"
: >"$odd/Music/midi1.mid"
data_row empty "$odd"
# Files of 4 GB (sparse) that start as a JPEG and as a MIDI file, and the scene with 200 scans.
printf '\xff\xd8\xff\xe0' >"$odd/BMP/scene1.jpg"
printf 'MThd' >"$odd/Music/midi1.mid"
truncate -s 4G "$odd/BMP/scene1.jpg" "$odd/Music/midi1.mid"
data_row huge "$odd"
check "data huge: the picture is refused unread" \
    grep -q 'picture.failed file=.*scene1.jpg" why="file of 4294967296 bytes"' "$WORK/huge.trace"
python3 - "$data/BMP/scene1.jpg" "$odd/BMP/scene1.jpg" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(b[:-2] + b"\xff\xda\x00\x02\xff\x00" * 200 + b[-2:])
PY
data_row scans "$odd"
check "data scans: the picture is refused before decoding" \
    grep -q 'picture.failed file=.*scene1.jpg" why="more than 100 scans"' "$WORK/scans.trace"

# The saver killed at random moments of its start and its run: its supervisor gives the desktop's
# mode back and ends.
GLIMMERFALL_DATA_DIR=$(winpath "$data")
export GLIMMERFALL_DATA_DIR
for run in 0 1 2 3; do
    # The saver of the row before may still be on its way out: the child looked for is this one's.
    for ((i = 0; i < 100 && $(saver_pids | wc -l) > 0; i++)); do sleep 0.1; done
    saver_start "kill-$run" /s
    # From the moment the supervisor runs (the go-between that started it is gone by then).
    wait_for "$WORK/kill-$run.trace" 'display.supervisor started=1' 10
    supervisor=$(saver_supervisor "$SAVER_PID")
    delay=$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", r % 3000 / 1000 }')
    sleep "$delay"
    what="kill $run, ${delay} s after the saver started ($(grep -Eo 'saver.running' "$WORK/kill-$run.trace"))"
    kill -KILL "$SAVER_PID" 2>/dev/null
    check "$what: the supervisor settles" wait_for "$WORK/kill-$run.trace" 'display.guard ' 20
    check "$what: the supervisor ends" wait_gone "${supervisor:-$SAVER_PID}" 20
    check "$what: the desktop's mode is back" [ "$(xrandr_screen)" = "$desktop" ]
    wine_reset_display
done

# The X server going away under the saver: the saver and its parent end, and Wine's own
# processes can be stopped.
saver_start x-gone /s
check "x gone: the saver runs" wait_running x-gone
kill -TERM "${XSERVER_PIDS[0]}"
wait "${XSERVER_PIDS[0]}" 2>/dev/null
XSERVER_PIDS=()
check "x gone: the saver ends" wait_gone "$SAVER_PID" 30
for ((i = 0; i < 100 && $(saver_pids | wc -l) > 0; i++)); do sleep 0.1; done
left=$(saver_pids | wc -l)
check "x gone: no saver is left ($left)" test "$left" -eq 0
timeout 30 bash -c 'WINEPREFIX=$0 wineserver -k; WINEPREFIX=$0 wineserver -w' "$WINEPREFIX"
check "x gone: the prefix's programs end" test $? -eq 0
summary
