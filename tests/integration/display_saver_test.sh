#!/usr/bin/env bash
# The full-screen saver and the display: it runs in 800 x 600 at 85 Hz and gives the desktop back
# after a key, after SIGTERM and after SIGKILL; where no 800 x 600 mode exists it says so, keeps
# the mode and runs.
# Usage: display_saver_test.sh <glimmerfall>
set -euo pipefail
saver=$1
source "$(dirname "$0")/xserver.sh"
start_xorg_dummy
work=$XSERVER_WORK
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export GLIMMERFALL_DATA_DIR=$work/nodata # no scene files: the built-in picture stays
trace=$work/trace

fail() {
    echo "FAIL: $*" >&2
    [ -f "$trace" ] && sed 's/^/  trace: /' "$trace" >&2
    [ -f "$work/saver.log" ] && tail -n 20 "$work/saver.log" | sed 's/^/  saver: /' >&2
    # What the X server shows, by name: a message box under another title shows here.
    xdotool search --name . getwindowname %@ 2>/dev/null | sed 's/^/  window: /' >&2
    exit 1
}


expect_screen() {
    local got
    got=$(xrandr_screen)
    [ "$got" = "$1" ] || fail "$2: screen is '$got', expected '$1'"
}

wait_for() { # wait_for PATTERN WHAT: until a trace line matches the extended regex
    local i
    for ((i = 0; i < 150; i++)); do
        grep -Eq -- "$1" "$trace" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no trace line matching '$1' ($2)"
}

wait_gone() { # wait_gone PID WHAT
    local i
    for ((i = 0; i < 100; i++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "$2: the saver is still running"
}

start_saver() {
    rm -f "$trace"
    GLIMMERFALL_TRACE=$trace "$saver" /s >>"$work/saver.log" 2>&1 &
    pid=$! # the saver; its supervisor runs in a session of its own
    wait_for 'saver.running' "the saver runs"
}

desktop="1024x768 1024x768@60.00"
for ending in key SIGTERM SIGKILL; do
    start_saver
    grep -q 'display.chosen index=[0-9]* description="800 x 600, 24bit color, 85 Hz"' "$trace" ||
        fail "the 85 Hz mode was not chosen"
    grep -q 'display.switch .*ok=1' "$trace" || fail "no successful switch"
    expect_screen "800x600 800x600@85.06" "while the saver runs ($ending)"
    /usr/bin/import -window root "$work/shot.png"
    [ "$(/usr/bin/identify -format '%wx%h' "$work/shot.png")" = 800x600 ] ||
        fail "the screen's picture is not 800 x 600"
    case $ending in
    key) xdotool key a ;;
    SIGTERM) kill -s TERM "$pid" ;;
    SIGKILL) kill -s KILL "$pid" ;;
    esac
    wait_gone "$pid" "after $ending"
    wait_for 'display.guard ' "the supervisor settles after $ending"
    expect_screen "$desktop" "after $ending"
    case $ending in
    SIGKILL) grep -q 'display.guard restore=1 ok=1' "$trace" ||
        fail "the supervisor did not restore" ;;
    *) grep -q 'display.restore index=[0-9]* ok=1' "$trace" || fail "the saver did not restore" ;;
    esac
done

# Xvfb offers one mode and no 800 x 600 one: the message, the mode in force, the saver running.
start_xvfb 1024x768x24
rm -f "$trace"
GLIMMERFALL_TRACE=$trace "$saver" /s >>"$work/saver.log" 2>&1 &
pid=$!
for ((i = 0; i < 100; i++)); do
    box=$(xdotool search --name '^Quellon Error!$' 2>/dev/null | head -n 1) && [ -n "$box" ] && break
    sleep 0.1
done
[ -n "${box:-}" ] || fail "no message about the missing mode"
grep -q 'display.chosen index=-1' "$trace" || fail "a mode was chosen under Xvfb"
xdotool key --window "$box" Return 2>/dev/null || true # the key closes the window it names
wait_for 'saver.running' "the saver runs after the message"
expect_screen "1024x768 1024x768@0.00" "under Xvfb"
xdotool key a
wait_gone "$pid" "under Xvfb"
grep -q 'display.restore' "$trace" && fail "restored a mode that was never changed"
expect_screen "1024x768 1024x768@0.00" "under Xvfb, at the end"
echo "the saver and the display: all cases passed"
