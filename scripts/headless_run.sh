#!/usr/bin/env bash
# Runs the saver for a few seconds on a virtual X server of its own, a 1024 x 768 desktop that
# offers an 800 x 600 mode as a real one does, and writes screenshots of it side by side: the
# desktop, the saver two and four seconds after its snow began, and the desktop after it.
# Usage: headless_run.sh SAVER OUTPUT.png
set -euo pipefail
saver=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/integration/xserver.sh"
source "$here/../tests/integration/lib.sh"
shots=$(mktemp -d)
pid=
finish() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    stop_xservers
    rm -rf "$shots"
}
start_xvfb 1024x768x24
trap finish EXIT
add_xvfb_800x600
xsetroot -solid '#3a6ea5' # the desktop, so that the screenshots tell it from the saver
echo "Desktop: $(xrandr_screen)"
import -window root "$shots/1.png"
GLIMMERFALL_TRACE=$shots/trace "$saver" /s &
pid=$!
if ! wait_for "$shots/trace" 'saver.running' 30; then
    echo "The saver did not start its snowfall within 30 s; its trace:" >&2
    cat "$shots/trace" >&2
    exit 1
fi
echo "Saver: $(xrandr_screen)"
sleep 2
import -window root "$shots/2.png"
sleep 2
import -window root "$shots/3.png"
kill -TERM "$pid"
wait "$pid" || true
pid=
echo "After the saver: $(xrandr_screen)"
import -window root "$shots/4.png"
/usr/bin/convert "$shots"/[1-4].png -background black -gravity center +append "$output"
echo "Screenshots, left to right: the desktop; the saver two and four seconds after its snow"
echo "began; the desktop after the saver: $output"
