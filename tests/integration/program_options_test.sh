#!/usr/bin/env bash
# The program as a shell user meets it: --help, --version and an unknown option, with their exit
# statuses, none needing a display; --window, an ordinary window that keys do not end, that
# follows its size, and that ends when asked to close.
# Usage: program_options_test.sh SAVER DATA_DIR PROBE
set -u
saver=$1
data=$2
probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"

work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT

echo "== --help, --version and an unknown option, with no display"
env -u DISPLAY -u WAYLAND_DISPLAY "$saver" --help >"$work/help.out" 2>"$work/help.err"
check "--help exits with status 0" test $? -eq 0
for part in 'Usage: glimmerfall' '--window' '--add-to-xscreensaver' 'Keys while it runs' \
    'GlimmerQ.ini' 'GLIMMERFALL_DATA_DIR' 'Exit status'; do
    check "... and prints '$part'" grep -qF -- "$part" "$work/help.out"
done
check "... on standard output only" test ! -s "$work/help.err"
version=$(env -u DISPLAY "$saver" --version)
check "--version exits with status 0" test $? -eq 0
# The About box's version ("Glimmerfall v 1.15"), which the Windows programs and installer carry too.
check "... and prints the version ($version)" [ "$version" == "glimmerfall 1.15" ]
env -u DISPLAY "$saver" --frobnicate >"$work/bad.out" 2>"$work/bad.err"
check "an unknown option exits with status 2" test $? -eq 2
check "... naming it on standard error" grep -q 'unknown option.*--frobnicate' "$work/bad.err"
check "... and printing nothing else" test ! -s "$work/bad.out"

echo "== --window: an ordinary window to try it"
start_xvfb 1024x768x24 || exit 1
trap 'stop_xservers; rm -rf "$work"' EXIT # start_xvfb set a trap of its own
saver_environment "$work" "$data"
initialised_settings 0 >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"
trace=$work/window.trace
GLIMMERFALL_TRACE=$trace "$saver" --window >>"$work/saver.log" 2>&1 &
pid=$!
check "it starts" wait_for "$trace" 'saver.running' 30
window=$(xdotool search --sync --onlyvisible --name '^Glimmerfall$' 2>/dev/null | head -n1)
check "a window titled Glimmerfall shows" test -n "$window"
check "... at 800 x 600" bash -c "xwininfo -id '${window:-0}' | grep -q 'Width: 800' &&
    xwininfo -id '${window:-0}' | grep -q 'Height: 600'"
check "no display mode was switched" bash -c "! grep -q 'display.switch' '$trace'"
check "no grab was taken" bash -c "! grep -q 'saver.grab keyboard=1' '$trace'"
sleep 1
import -window "${window:-root}" "$work/a.png"
sleep 1
import -window "${window:-root}" "$work/b.png"
changed=$(/usr/bin/compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
check "its snow falls ($changed pixels change)" test "${changed%.*}" -gt 500
xdotool mousemove --window "${window:-0}" 100 100 click 1 key a key Escape mousemove 300 300
sleep 6 # past the start delay after which a full-screen run would take mouse moves
xdotool mousemove --window "${window:-0}" 10 10 mousemove 400 400 mousemove 20 500
sleep 0.5
check "keys, clicks and moves do not end it" kill -0 "$pid"
xdotool windowsize "${window:-0}" 500 320
check "it follows the window's new size" wait_for "$trace" 'saver.resized width=500 height=320' 10
"$probe" close "${window:-0}"
check "closed, it ends" wait_gone "$pid" 10
check "... saying so" grep -q 'saver.end cause=closed' "$trace"
summary
