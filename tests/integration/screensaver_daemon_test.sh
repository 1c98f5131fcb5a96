#!/usr/bin/env bash
# Hack mode: the real XScreenSaver daemon starts the saver in its own window and ends it; the
# saver takes nothing from the session, pauses on SIGSTOP, and draws into any window it is given,
# the scene scaled to cover it, following its size.
set -u
saver=$1
probe=$2
data=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
source "$here/daemon.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root: the daemon runs as a user this test creates"
    exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
    stop_daemon
    [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null
    stop_xservers
    remove_test_user
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb 1920x1080x24 || exit 1
trap cleanup EXIT # start_xvfb set a trap of its own
xsetroot -solid red # any place the saver leaves uncovered shows red

# The daemon's user reads the program and its data from a copy of its own.
mkdir -p "$work/bin" "$work/home/.config/Glimmerfall"
cp "$saver" "$work/bin/glimmerfall"
cp -r "$data" "$work/data"
initialised_settings 0 >"$work/home/.config/Glimmerfall/GlimmerQ.ini"
echo "Music1=1" >>"$work/home/.config/Glimmerfall/GlimmerQ.ini" # a song, were music allowed
chmod -R a+rX "$work/bin" "$work/data"
trace=$work/home/daemon.trace
make_test_user glimmerfall-hack || { echo "cannot create the test user"; exit 1; }
screen_before=$(xrandr_screen)

echo "== the daemon starts the saver in its own window"
start_daemon "$work/home" "$work/bin/glimmerfall --root" \
    GLIMMERFALL_TRACE="$trace" GLIMMERFALL_DATA_DIR="$work/data" || exit 1
daemon_command -activate >/dev/null
check "the saver starts in hack mode" wait_for "$trace" 'main.mode mode=hack' 15
check "its snow falls" wait_for "$trace" 'saver.running flakes=2000' 30
host=$(sed -n 's/.*saver.placed host=\([0-9]*\) .*/\1/p' "$trace" | head -n1)
check "it draws in the daemon's window ($host)" \
    bash -c "xwininfo -root -tree | grep -qi '$(printf '0x%x' "${host:-0}") '"
check "... as a child window filling it" \
    bash -c "xwininfo -tree -id '${host:-0}' | grep -q 'Snow.*1920x1080+0+0'"
sleep 1
import -window root "$work/a.png"
sleep 1
import -window root "$work/b.png"
changed=$(/usr/bin/compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
check "snow pixels change between screenshots ($changed)" test "${changed%.*}" -gt 500
check "the display mode is untouched" test "$(xrandr_screen)" = "$screen_before"
check "no display mode was listed or switched" bash -c "! grep -q ' display\.' '$trace'"
check "no grab was taken" bash -c "! grep -q 'saver.grab' '$trace'"
check "no song starts and no audio output opens" \
    bash -c "! grep -Eq 'song.started|sound\.' '$trace'"

echo "== SIGSTOP and SIGCONT pause and resume it"
pid=$(saver_pid_of_user "$DAEMON_USER")
check "the saver runs as the daemon's user (${pid:-none})" test -n "$pid"
kill -STOP "$pid"
sleep 0.3
import -window root "$work/c.png"
sleep 1
import -window root "$work/d.png"
frozen=$(/usr/bin/compare -metric AE "$work/c.png" "$work/d.png" null: 2>&1 | cut -d' ' -f1)
check "stopped, the snow stands still ($frozen pixels change)" test "${frozen%.*}" -eq 0
kill -CONT "$pid"
sleep 1
import -window root "$work/e.png"
sleep 1
import -window root "$work/f.png"
moving=$(/usr/bin/compare -metric AE "$work/e.png" "$work/f.png" null: 2>&1 | cut -d' ' -f1)
check "continued, it falls again ($moving)" test "${moving%.*}" -gt 500
check "it still runs" kill -0 "$pid"

echo "== the daemon's deactivation ends it within a second"
t0=$(date +%s.%N)
daemon_command -deactivate >/dev/null
check "the saver is gone within a second" wait_ended "$pid" 1
echo "    gone $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s after the command"
check "... ended by the signal, cleanly" grep -q 'saver.end cause=signal' "$trace"
stop_daemon

echo "== --window-id: a window of any size, covered, and followed when it changes"
export XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The scene as it should cover a window: scaled keeping its proportions, the overflow cropped
# evenly on both sides.
covered() { # covered WIDTH HEIGHT OUT
    local w=$1 h=$2 scale
    scale=$(awk -v w="$w" -v h="$h" 'BEGIN { s = w / 800; if (h / 600 > s) s = h / 600; printf "%dx%d!", 800 * s + 0.5, 600 * s + 0.5 }')
    /usr/bin/convert "$data/BMP/scene1.jpg" -resize "$scale" -gravity center \
        -crop "${w}x${h}+0+0" +repage "$3"
}
# like_scene SHOT WIDTH HEIGHT: the screenshot shows the covering scene (flakes aside).
like_scene() {
    local rmse
    covered "$2" "$3" "$work/expected.png"
    # A median of each 3 x 3 block takes the single-pixel flakes out of the comparison.
    /usr/bin/convert "$1" -statistic Median 3x3 "$work/shot-median.png"
    /usr/bin/convert "$work/expected.png" -statistic Median 3x3 "$work/expected-median.png"
    rmse=$(/usr/bin/compare -metric RMSE "$work/shot-median.png" "$work/expected-median.png" \
        null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    echo "    RMSE against the covering scene: $rmse"
    awk -v r="$rmse" 'BEGIN { exit !(r < 0.04) }'
}
not() { ! "$@"; }
# navy_band SHOT: true when a border strip shows mostly the window's navy back colour.
navy_band() {
    local w h strip
    w=$(identify -format '%w' "$1")
    h=$(identify -format '%h' "$1")
    for strip in "${w}x8+0+0" "${w}x8+0+$((h - 8))" "8x${h}+0+0" "8x${h}+$((w - 8))+0"; do
        local navy
        navy=$(/usr/bin/convert "$1" -crop "$strip" +repage -fill black +opaque '#000080' \
            -fill white -opaque '#000080' -format '%[fx:mean]' info:)
        awk -v n="$navy" 'BEGIN { exit !(n > 0.5) }' && return 0
    done
    return 1
}
"$probe" host 1920 1080 >"$work/host.id" &
host_pid=$!
wait_for "$work/host.id" '^[0-9]+$' 5
host=$(cat "$work/host.id")
hex=$(printf '0x%x' "$host")
trace=$work/window.trace
GLIMMERFALL_DATA_DIR=$work/data GLIMMERFALL_TRACE=$trace "$saver" --window-id "$hex" \
    >>"$work/saver.log" 2>&1 &
pid=$!
check "--window-id $hex starts hack mode in that window" \
    wait_for "$trace" "saver.placed host=$host width=1920 height=1080" 30
wait_for "$trace" 'saver.running' 10
sleep 0.5
import -window "$host" "$work/w1920.png"
check "at 1920 x 1080 the scene covers the window" like_scene "$work/w1920.png" 1920 1080
check "... with no navy band" not navy_band "$work/w1920.png"
xdotool windowsize "$host" 400 300
check "it follows the window to 400 x 300" wait_for "$trace" 'saver.resized width=400 height=300' 10
check "... with its snow started afresh over it" \
    bash -c "sed -n '/saver.resized width=400/,\$p' '$trace' | grep -q 'snow.restart flakes=2000'"
sleep 1
check "its window is 400 x 300" bash -c "xwininfo -tree -id '$host' | grep -q 'Snow.*400x300+0+0'"
import -window "$host" "$work/w400.png"
check "at 400 x 300 the scene covers the window" like_scene "$work/w400.png" 400 300
check "... with no navy band" not navy_band "$work/w400.png"
check "input does not end it" bash -c "xdotool mousemove --window '$host' 50 50 click 1 key a; sleep 0.5; kill -0 $pid"
kill -TERM "$host_pid"
check "it ends when its window goes away" wait_gone "$pid" 5
check "... saying so" grep -q 'saver.end cause=host-gone' "$trace"
host_pid=""
GLIMMERFALL_TRACE=$work/nohost.trace "$saver" --window-id 0x7ffffff >>"$work/saver.log" 2>&1 &
pid=$!
check "an id that is no window ends it at once" wait_gone "$pid" 5
check "... saying so" grep -q 'hack.nohost' "$work/nohost.trace"

echo "== --root with no daemon: a window of its own covering the screen"
trace=$work/root.trace
env -u XSCREENSAVER_WINDOW GLIMMERFALL_DATA_DIR="$work/data" GLIMMERFALL_TRACE="$trace" \
    "$saver" --root >>"$work/saver.log" 2>&1 &
pid=$!
check "it starts" wait_for "$trace" 'saver.placed host=0 width=1920 height=1080' 30
wait_for "$trace" 'saver.running' 10
sleep 0.5
import -window root "$work/root.png"
check "the scene covers the screen" like_scene "$work/root.png" 1920 1080
red=$(/usr/bin/convert "$work/root.png" -fill black +opaque red -fill white -opaque red \
    -format '%[fx:round(mean*w*h)]' info:)
check "no red root pixel shows ($red)" test "$red" -eq 0
kill -TERM "$pid"
check "SIGTERM ends it" wait_gone "$pid" 5

summary
