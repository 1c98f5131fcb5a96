#!/usr/bin/env bash
# The run command on a machine with no display: its screenshots show the desktop, the saver
# switched to 800 x 600 with snow falling over its picture, and the desktop given back.
# Usage: headless_run_test.sh SAVER DATA_DIR
set -u
saver=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run GLIMMERFALL_DATA_DIR=$data
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY

timeout 120 bash "$here/../../scripts/headless_run.sh" "$saver" "$work/shots.png" >"$work/out" 2>&1
status=$?
sed 's/^/  run: /' "$work/out"
check "the headless run ends with status 0 ($status)" test "$status" -eq 0
check "the desktop is at 1024 x 768 before the saver" grep -q '^Desktop: 1024x768 ' "$work/out"
check "the saver runs at 800 x 600" grep -q '^Saver: 800x600 800x600' "$work/out"
check "the desktop is back at 1024 x 768 after it" grep -q '^After the saver: 1024x768 ' "$work/out"
size=$(identify -format '%wx%h' "$work/shots.png" 2>/dev/null)
check "four screenshots side by side ($size)" test "$size" = 3648x768

# differing A B [FUZZ]: how many pixels of two pictures differ.
differing() {
    /usr/bin/compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}
if [ "$size" = 3648x768 ]; then
    for n in 2 3; do
        /usr/bin/convert "$work/shots.png" -crop "800x600+$((1024 + (n - 2) * 800))+84" +repage \
            "$work/saver$n.png"
    done
    /usr/bin/convert -size 800x600 xc:'#3a6ea5' "$work/desktop.png"
    /usr/bin/convert "$data/BMP/scene1.jpg" "$work/scene.png"
    covered=$(differing "$work/saver2.png" "$work/desktop.png")
    check "the saver covers the whole screen ($covered of 480000 pixels)" test "$covered" -eq 480000
    flakes=$(differing "$work/saver2.png" "$work/scene.png" 10)
    check "it shows its first scene, flakes aside ($flakes pixels differ)" test "$flakes" -lt 6000
    moved=$(differing "$work/saver2.png" "$work/saver3.png")
    check "snow falls between the two shots of the saver ($moved pixels changed)" test "$moved" -gt 500
fi
summary
