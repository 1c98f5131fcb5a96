#!/usr/bin/env bash
# Monitors that power down: while the server reports the monitor in standby, suspend or off, the
# saver leaves its snow steps out (the screen's pixels stay as they are), its other timers run on,
# and it takes the steps up again when the monitor comes back; input still ends it. Neither Xvfb
# nor the dummy Xorg driver offers DPMS, so the monitor's power level comes from a stand-in for the
# DPMS calls, preloaded into the saver and driven through a file.
# Usage: dpms_test.sh <glimmerfall> <dpms shim>
set -uo pipefail
saver=$1 shim=$2
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/xserver.sh"
source "$here/../../bench/lib.sh"
start_xvfb 800x600x24 || exit 1
work=$XSERVER_WORK
saver_environment "$work" "$work/nodata"
initialised_settings 0 >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"
trace=$work/trace state=$work/power
echo on >"$state"

# The sanitizer runtime need not come first when only the stand-in is preloaded ahead of it.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=$shim \
    DPMS_SHIM_STATE=$state GLIMMERFALL_TRACE=$trace "$saver" /s >"$work/saver.log" 2>&1 &
pid=$!
check "the saver runs" wait_for "$trace" 'saver.running'

# changed_pixels: how many pixels of the screen change over one second.
changed_pixels() {
    /usr/bin/import -window root "$work/a.png"
    sleep 1
    /usr/bin/import -window root "$work/b.png"
    /usr/bin/compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1
}
events() { grep -c "$1" "$trace"; }
# saver_ticks: CPU ticks of the saver and the supervising parent it runs under (for the log only).
saver_ticks() {
    local total=0 p
    for p in "$pid" $(pgrep -P "$pid"); do total=$((total + $(cpu_ticks "$p" 2>/dev/null || echo 0))); done
    echo "$total"
}

# Powered down at once, inside the arming delay: the mouse is armed by Timer3 while the steps wait.
echo off >"$state"
check "off: paused, traced" wait_for "$trace" 'snow.paused cause=screen-power' 5
check "off: the snow stands still" [ "$(changed_pixels)" = 0 ]
check "off: the other timers go on (the mouse is armed)" wait_for "$trace" 'mouse.armed' 10
check "off: armed while paused" awk '/snow.paused/ { p = 1 } /snow.resumed/ { p = 0 }
    /mouse.armed/ { seen = 1; armed_paused = p } END { exit !(seen && armed_paused) }' "$trace"

# The other levels in turn: each one below "on" stops the steps, "on" and DPMS switched off take
# them up again.
expected_paused=1 expected_resumed=0 paused=1
for level in on standby suspend disabled off; do
    echo "$level" >"$state"
    case $level in
    on | disabled) [ "$paused" = 1 ] && expected_resumed=$((expected_resumed + 1)) paused=0 ;;
    *) [ "$paused" = 0 ] && expected_paused=$((expected_paused + 1)) paused=1 ;;
    esac
    sleep 0.5
    ticks_before=$(saver_ticks)
    changed=$(changed_pixels)
    ticks=$(($(saver_ticks) - ticks_before))
    echo "level $level: $changed pixels changed in 1 s; the saver used $ticks ticks of CPU"
    if [ "$paused" = 1 ]; then
        check "$level: the snow stands still" [ "$changed" = 0 ]
        check "$level: paused, traced once" [ "$(events 'snow.paused')" = "$expected_paused" ]
    else
        check "$level: the snow moves" [ "$changed" -gt 100 ]
        check "$level: resumed, traced once" [ "$(events 'snow.resumed')" = "$expected_resumed" ]
    fi
done

xdotool key x
check "a key ends it while the monitor is off" wait_gone "$pid"
wait "$pid"
status=$?
check "with status 0" [ "$status" = 0 ]
check "ended by the key" grep -q 'saver.end cause=key' "$trace"
summary
