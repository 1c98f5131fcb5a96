#!/usr/bin/env bash
# The programs on Wayland: without an X server they say they need an X11 session, on standard
# error, and end with status 1 (never a crash); with XWayland they run on X11 even when Qt was
# told to use Wayland.
# Usage: session_test.sh <glimmerfall> <feedback>
set -uo pipefail
saver=$1 feedback=$2
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/xserver.sh"
work=$XSERVER_WORK
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run GLIMMERFALL_DATA_DIR=$work/nodata
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
trace=$work/trace

# refuses WHAT EXPECTED-WORDS ENV... -- PROGRAM ARGS...: status 1 and the words on stderr.
refuses() {
    local what=$1 words=$2 status
    shift 2
    local -a vars=()
    while [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" \
        "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    check "$what: status 1 (got $status)" [ "$status" = 1 ]
    check "$what: says it needs an X11 session" grep -q "needs an X11 session" "$work/err"
    check "$what: says why ($words)" grep -q "$words" "$work/err"
}

for program in "$saver /s" "$saver /c" "$saver" "$feedback"; do
    # shellcheck disable=SC2086 # the program and its switch
    refuses "$program on Wayland without XWayland" "Wayland" WAYLAND_DISPLAY=wayland-0 -- $program
done
refuses "the saver under Qt told to use Wayland" "Wayland" QT_QPA_PLATFORM=wayland -- "$saver" /s
refuses "the saver with no display at all" "DISPLAY is not set" -- "$saver" /s
refuses "the saver with a display that does not answer" "does not answer" DISPLAY=:987 -- \
    "$saver" /s

# With XWayland (an X server here) and Qt told to use Wayland, the saver runs on X11 and ends
# on a key.
start_xvfb 1024x768x24 && add_xvfb_800x600 || exit 1
rm -f "$trace"
WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland GLIMMERFALL_TRACE=$trace "$saver" /s \
    >"$work/saver.log" 2>&1 &
pid=$!
check "with XWayland: the X11 platform is chosen" wait_for "$trace" 'session.platform platform=xcb'
check "with XWayland: the saver runs" wait_for "$trace" 'saver.running'
check "with XWayland: the mode switched" grep -q 'display.switch .*ok=1' "$trace"
xdotool key a
check "with XWayland: a key ends it" wait_gone "$pid"
wait "$pid"
check "with XWayland: status 0" [ $? = 0 ]
[ "$FAILED" -eq 0 ] || { cat "$work/err" "$work/saver.log"; sed 's/^/  trace: /' "$trace"; }
summary
