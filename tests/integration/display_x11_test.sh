#!/usr/bin/env bash
# The display-mode steps on real X servers: the switch to 800 x 600 at 85 Hz and back, the
# supervisor's restore when the saver dies every way it can, and the single mode of Xvfb.
# Usage: display_x11_test.sh <display_probe>
set -euo pipefail
probe=$1
source "$(dirname "$0")/xserver.sh"
start_xorg_dummy
work=$XSERVER_WORK
export GLIMMERFALL_TRACE=$work/trace

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/out" ] && sed 's/^/  probe: /' "$work/out" >&2
    [ -f "$GLIMMERFALL_TRACE" ] && sed 's/^/  trace: /' "$GLIMMERFALL_TRACE" >&2
    exit 1
}


expect_screen() {
    local want=$1 why=$2 got
    got=$(xrandr_screen)
    [ "$got" = "$want" ] || fail "$why: screen is '$got', expected '$want'"
}

# Starts the probe with a pipe on its input and waits until it has switched.
start_probe() {
    rm -f "$work/in" "$work/out" "$GLIMMERFALL_TRACE"
    mkfifo "$work/in"
    "$probe" "$@" <"$work/in" >"$work/out" 2>&1 &
    probe_pid=$!
    exec 7>"$work/in"
    local tries=0
    until grep -q '^loaded' "$work/out"; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "the probe did not load"
        sleep 0.1
    done
}

# Waits for the probe and checks its exit status; when guarded, waits for its supervisor too.
finish_probe() {
    local want=$1 status=0 tries=0
    exec 7>&-
    wait "$probe_pid" || status=$?
    [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
    [ "${2:-}" = guarded ] || return 0
    until grep -q 'display.guard ' "$GLIMMERFALL_TRACE"; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "the supervisor did not settle"
        sleep 0.1
    done
}

expect_trace() {
    grep -q -- "$1" "$GLIMMERFALL_TRACE" || fail "no trace line with '$1'"
}

desktop="1024x768 1024x768@60.00"
saver="800x600 800x600@85.06"
expect_screen "$desktop" "at the start"

# The saver's own steps: catalogue, choice, switch, and back.
start_probe
grep -q '^loaded current=4 original=0 count=12$' "$work/out" || fail "unexpected catalogue"
expect_screen "$saver" "while the saver runs"
expect_trace 'display.catalogue count=12 current=0'
expect_trace 'display.chosen index=4 description="800 x 600, 24bit color, 85 Hz"'
expect_trace 'display.switch index=4 description="800 x 600, 24bit color, 85 Hz" ok=1'
echo restore >&7
finish_probe 0
expect_screen "$desktop" "after the saver went back"
expect_trace 'display.restore index=0 ok=1'
grep -q message "$work/out" && fail "a message box on a display with the preferred mode"

# Under the supervisor: every way the saver can die gives the desktop back.
for ending in SIGKILL exit abort SIGTERM SIGINT SIGHUP; do
    start_probe --guard
    expect_screen "$saver" "guarded, before $ending"
    case $ending in
    SIGKILL)
        kill -s "${ending#SIG}" "$probe_pid"
        want=$((128 + $(kill -l "${ending#SIG}")))
        ;;
    exit)
        echo exit >&7
        want=3
        ;;
    abort)
        echo abort >&7
        want=134
        ;;
    *)
        kill -s "${ending#SIG}" "$probe_pid"
        want=$((128 + $(kill -l "${ending#SIG}")))
        ;;
    esac
    finish_probe "$want" guarded
    expect_screen "$desktop" "after the saver ended by $ending"
    expect_trace "display.guard restore=1 ok=1"
done

# A saver that went back itself leaves the supervisor nothing to do.
start_probe --guard
echo restore >&7
finish_probe 0 guarded
expect_screen "$desktop" "after a guarded saver went back"
expect_trace 'display.guard restore=0 why=in-force'
[ "$(grep -c 'display.restore' "$GLIMMERFALL_TRACE")" -eq 1 ] || fail "restored twice"

# The user picks another mode while the saver runs: the supervisor keeps the user's choice.
start_probe --guard
xrandr --output DUMMY0 --mode 640x480
kill -s KILL "$probe_pid"
finish_probe 137 guarded
expect_screen "640x480 640x480@59.94" "after the user changed the mode"
expect_trace 'display.guard restore=0 why=changed'
xrandr --output DUMMY0 --mode 1024x768
expect_screen "$desktop" "after the test put the desktop back"

# Xvfb offers a single mode and no preferred one: the user is told, and the mode stays.
start_xvfb 1024x768x24
start_probe
expect_screen "1024x768 1024x768@0.00" "under Xvfb"
grep -q '^message: Quellon Error!: There is a problem involing your display, Please contact Quellon at .*@' \
    "$work/out" || fail "no message about the missing mode"
grep -q '^loaded current=0 original=0 count=1$' "$work/out" || fail "unexpected catalogue under Xvfb"
expect_trace 'display.chosen index=-1'
expect_trace 'display.switch index=-1 description="" ok=0'
echo restore >&7
finish_probe 0
grep -q 'display.restore' "$GLIMMERFALL_TRACE" && fail "restored a mode that was never changed"
echo "display modes: all cases passed"
