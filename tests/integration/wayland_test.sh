#!/usr/bin/env bash
# The full-screen saver in a Wayland session (headless sway, no XWayland), started as an idle
# daemon starts it: it covers every output, the bar included, with the scene scaled to cover it and
# the snow falling; it takes the keyboard, so that a key ends it and none reaches the focused
# terminal under it; Up, Down, N, Q and S act as they do on X11; the pointer ends it after the
# start delay; it follows its output's size and scale; and where the compositor has no layer
# shell a full-screen window does the same.
# Usage: wayland_test.sh <glimmerfall> <data folder> <virtual pointer program>
set -u
saver=$1
data=$2
pointer_program=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/daemon.sh"
source "$here/sway.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root: sway runs as a user this test creates"
    exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
home=$work/home
cleanup() {
    local pid
    pid=$(sway_saver_pid)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_sway
    remove_test_user
    rm -rf "$work"
}
trap cleanup EXIT

# The test user reads the program and its data from a copy of its own.
mkdir -p "$work/bin" "$home/.config/Glimmerfall"
cp "$saver" "$work/bin/glimmerfall"
cp "$pointer_program" "$work/bin/pointer"
cp -r "$data" "$work/data"
{
    initialised_settings 0
    for n in $(seq 1 15); do echo "Music$n=$((n <= 7))"; done
    echo "[Music2]"
    for n in $(seq 16 30); do echo "Music$n=0"; done
} >"$home/.config/Glimmerfall/GlimmerQ.ini"
chmod -R a+rX "$work/bin" "$work/data"
make_test_user gf-wayland || { echo "cannot create the test user"; exit 1; }
trace=$home/trace
typed=$home/typed
start_sway "$home" 1280x720 GLIMMERFALL_TRACE="$trace" GLIMMERFALL_DATA_DIR="$work/data" \
    XDG_CONFIG_HOME="$home/.config" GLIMMERFALL_AUDIO_DRIVER=file \
    GLIMMERFALL_AUDIO_FILE="$home/sound.wav" \
    GLIMMERFALL_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2 || exit 1

# type ARGS...: wtype's keys; it makes a keyboard of its own each time, which the clients are told
# of first, so it waits a little before the first key.
type_keys() { as_sway_client wtype -s 300 "$@"; }
count() { grep -c -- "$1" "$trace"; }
# start_saver NAME [ENV=VALUE...]: as swayidle runs its command; sets $pid.
start_saver() {
    local name=$1
    shift
    rm -f "$trace"
    sway_msg exec "env $* $work/bin/glimmerfall /s" >/dev/null
    wait_for "$trace" 'saver.running' 20 && wait_for "$trace" 'saver.grab' 5 || return 1
    pid=$(sway_saver_pid)
    [ -n "$pid" ]
}
ended() { # ended CAUSE: the saver traced its end with that cause, and its process is gone
    wait_for "$trace" "saver.end cause=$1" 5 && wait_gone "$pid" 5
}

echo "== the session: a bar, and a focused terminal that records every key it gets"
sway_msg exec "foot -e sh -c 'stty -icanon -echo; cat > $typed'" >/dev/null
for ((i = 0; i < 50; i++)); do
    sway_msg -t get_tree | grep -q '"app_id": "foot"' && break
    sleep 0.1
done
type_keys ab
check "the terminal gets the keys typed into the session" wait_for "$typed" '^ab$' 5
sway_shot "$work/desktop.png"
desktop=$(magenta_pixels "$work/desktop.png")
check "the bar shows ($desktop magenta pixels)" test "$desktop" -ge $((1280 * 15))
: >"$typed"

echo "== swaymsg exec 'glimmerfall /s', as swayidle runs it"
check "the saver runs" start_saver first
check "... as a Wayland client on the overlay layer" grep -q 'wayland.shell shell=layer-shell' "$trace"
check "... its surface as large as the output" \
    grep -q 'wayland.surface output=HEADLESS-1 role=saver width=1280 height=720' "$trace"
check "... with no display-mode switch, saying why" grep -q 'display.fixed reason=wayland' "$trace"
check "... listing no X11 display mode" bash -c "! grep -Eq 'display\.(catalogue|switch)' '$trace'"
check "... and taking the keyboard for itself" grep -q 'saver.grab keyboard=exclusive' "$trace"
sleep 2.5 # the flakes of the first restart have reached the lower half
sway_shot "$work/a.png"
sleep 1
sway_shot "$work/b.png"
covered=$(magenta_pixels "$work/a.png")
check "nothing of the bar or the desktop shows ($covered magenta pixels)" test "$covered" -eq 0
/usr/bin/convert "$work/data/BMP/scene1.jpg" -resize 1280x960! -crop 1280x720+0+120 +repage \
    "$work/cover.png"
near=$(distance "$work/a.png" "$work/cover.png")
stretched=$(distance "$work/a.png" "$work/data/BMP/scene1.jpg")
echo "   RMSE of the screen to scene 1 covering the output: $near, stretched over it: $stretched"
check "the scene covers the output, its proportions kept" \
    python3 -c "import sys; a, b = map(float, sys.argv[1:]); sys.exit(not (a < 0.03 and 3 * a < b))" \
    "$near" "$stretched"
changed=$(/usr/bin/compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
check "the snow moves between two screenshots ($changed pixels)" test "${changed%.*}" -gt 500

echo "== keys: Up and Down change the snow, N, Q and S the songs, any other key ends it"
wait_for "$trace" 'song.started song=1' 5
type_keys -k Up
check "Up: the snow starts again with 100 more flakes" wait_for "$trace" 'snow.restart flakes=2100' 5
restarts=$(count 'snow.restart')
type_keys -P Down -s 1500 -p Down &
keys=$!
sleep 1.2
check "Down held: nothing happens while it is down" test "$(count 'snow.restart')" -eq "$restarts"
wait "$keys"
check "... and 100 flakes fewer once let go" wait_for "$trace" 'snow.restart flakes=2000' 5
type_keys n
check "N skips the song" wait_for "$trace" 'song.stopped song=1 why=next' 5
type_keys q
check "Q silences the music" wait_for "$trace" 'why=quiet' 5
started=$(count 'song.started')
type_keys s
wait_for "$trace" "song.started song=[0-9]+ .*" 3
check "S starts the music again" test "$(count 'song.started')" -gt "$started"
check "the saver still runs" kill -0 "$pid"
type_keys x
check "X ends the saver, and its process" ended key
check "the terminal under it got no key at all ($(wc -c <"$typed") bytes)" test ! -s "$typed"
sway_shot "$work/after.png"
after=$(magenta_pixels "$work/after.png")
check "the bar shows again ($after magenta pixels)" test "$after" -ge $((1280 * 15))

echo "== the pointer: movement counts only after the start delay, a click ends it at once"
check "the saver runs" start_saver pointer
as_sway_client "$work/bin/pointer" move 40 >/dev/null
check "the pointer appears to the saver" wait_for "$trace" 'wayland.seat pointer=1' 5
check "movement in the first seconds leaves it running" kill -0 "$pid"
check "the mouse is armed after the start delay" wait_for "$trace" 'mouse.armed' 8
as_sway_client "$work/bin/pointer" move 4 >/dev/null
check "four moves then end it" ended mouse
check "the saver runs again" start_saver click
as_sway_client "$work/bin/pointer" click >/dev/null
check "a click ends it before the start delay" ended button
check "... and no key reached the terminal" test ! -s "$typed"

echo "== the output changes its size, then its scale, while the saver runs"
check "the saver runs" start_saver resize
sway_msg output HEADLESS-1 resolution 1024x768 >/dev/null
check "a new size: the snow starts again over it" \
    wait_for "$trace" 'saver.resized width=1024 height=768' 5
sway_msg output HEADLESS-1 scale 2 >/dev/null
check "scale 2: buffers of the output's full resolution" \
    wait_for "$trace" 'wayland.surface output=HEADLESS-1 role=saver width=1024 height=768 scale=2' 5
sleep 0.5
sway_shot "$work/resized.png"
left=$(magenta_pixels "$work/resized.png")
check "the output is still covered ($left magenta pixels)" test "$left" -eq 0
/usr/bin/convert "$work/data/BMP/scene1.jpg" -resize 1024x768! "$work/cover-4x3.png"
near=$(distance "$work/resized.png" "$work/cover-4x3.png")
check "... by the scene ($near)" python3 -c "import sys; sys.exit(float(sys.argv[1]) >= 0.03)" "$near"
type_keys x
check "a key ends it" ended key
sway_msg output HEADLESS-1 scale 1 resolution 1280x720 >/dev/null

echo "== several outputs: each is covered, also one added while the saver runs"
sway_msg create_output >/dev/null
check "the saver runs" start_saver outputs
check "... with its scene on the first output" \
    grep -q 'wayland.surface output=HEADLESS-1 role=saver' "$trace"
check "... and the second one covered" grep -q 'wayland.surface output=HEADLESS-2 role=cover' "$trace"
sway_msg create_output >/dev/null
check "an output added later is covered too" \
    wait_for "$trace" 'wayland.surface output=HEADLESS-3 role=cover' 5
sleep 0.5
for output in HEADLESS-1 HEADLESS-2 HEADLESS-3; do
    sway_shot "$work/$output.png" "$output"
    left=$(magenta_pixels "$work/$output.png")
    check "$output shows nothing of the desktop ($left magenta pixels)" test "$left" -eq 0
done
cover_mean=$(/usr/bin/convert "$work/HEADLESS-2.png" -format '%[fx:maxima]' info:)
check "the second output is black ($cover_mean)" test "$cover_mean" = 0
kill -TERM "$pid"
check "SIGTERM, as an idle daemon's resume command may send it, ends it" ended signal
for output in HEADLESS-1 HEADLESS-2 HEADLESS-3; do
    sway_shot "$work/$output-after.png" "$output"
    left=$(magenta_pixels "$work/$output-after.png")
    check "... and $output shows the desktop again ($left magenta pixels)" test "$left" -gt 0
done

echo "== without the layer shell: a full-screen window on each output"
check "the saver runs" start_saver xdg GLIMMERFALL_WAYLAND_SHELL=xdg-shell
check "... as full-screen windows" grep -q 'wayland.shell shell=xdg-shell' "$trace"
sleep 0.5
sway_shot "$work/xdg.png" HEADLESS-1
left=$(magenta_pixels "$work/xdg.png")
check "the bar and the desktop are covered ($left magenta pixels)" test "$left" -eq 0
near=$(distance "$work/xdg.png" "$work/cover.png")
check "the scene covers the output ($near)" python3 -c "import sys; sys.exit(float(sys.argv[1]) >= 0.03)" "$near"
type_keys x
check "a key ends it" ended key
check "the terminal got no key" test ! -s "$typed"

[ "$FAILED" -eq 0 ] || {
    sed 's/^/  trace: /' "$trace"
    sed 's/^/  sway: /' "$home/sway.log" | tail -n 30
}
summary
