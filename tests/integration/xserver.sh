#!/usr/bin/env bash
# Helpers for integration tests that run the real programs under X servers of their own.
# Source it, then call start_xvfb [WxHxD] or start_xorg_dummy; DISPLAY is exported and the server ends with the
# test (trap installed by start_*). Several tests may run at once: each server takes a free
# display number through -displayfd.

XSERVER_PIDS=()
XSERVER_WORK=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-x.XXXXXX")
# Qt's accessibility bridge asks for the session bus. With none, libdbus forks to start one, and
# under AddressSanitizer a fork while another thread (the sound player's set-up) holds the
# sanitizer's allocator lock leaves the child hung before its exec, and the program waiting on it.
# The programs under test get a bus address that fails at once instead.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$XSERVER_WORK/no-session-bus}

stop_xservers() {
    local pid
    for pid in "${XSERVER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${XSERVER_PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    XSERVER_PIDS=()
    rm -rf "$XSERVER_WORK"
}

# Reads the display number a server writes to its -displayfd pipe; fails after 10 s.
_await_display() {
    local fifo=$1 number=""
    if read -r -t 10 number <"$fifo" && [ -n "$number" ]; then
        echo "$number"
        return 0
    fi
    return 1
}

start_xvfb() {
    local screen=${1:-1024x768x24} fifo
    fifo=$(mktemp -u "$XSERVER_WORK/xvfb.XXXXXX") # a test may start several
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" \
        >"$XSERVER_WORK/xvfb.log" 2>&1 &
    XSERVER_PIDS+=($!)
    trap stop_xservers EXIT
    local number
    number=$(_await_display "$fifo") || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
}

# Adds the standard 800x600 mode at 60 Hz (VESA timings) to the Xvfb screen on $DISPLAY: Xvfb offers
# only the size it was started with, and a switch to 800x600 works once the mode is there.
add_xvfb_800x600() {
    xrandr --newmode 800x600_60 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync &&
        xrandr --addmode screen 800x600_60
}

# Xorg with the dummy video driver (runs as root): real RandR modes, 1024x768 at start, 800x600 at
# 60, 75 and 85 Hz, 640x480 (xorg-dummy.conf beside this file).
start_xorg_dummy() {
    local here fifo="$XSERVER_WORK/xorg.fd"
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    mkfifo "$fifo"
    Xorg -displayfd 3 -config "$here/xorg-dummy.conf" -noreset -nolisten tcp \
        -logfile "$XSERVER_WORK/xorg.log" 3>"$fifo" >"$XSERVER_WORK/xorg.out" 2>&1 &
    XSERVER_PIDS+=($!)
    trap stop_xservers EXIT
    local number
    number=$(_await_display "$fifo") || {
        echo "Xorg did not start; its log:" >&2
        cat "$XSERVER_WORK/xorg.log" "$XSERVER_WORK/xorg.out" >&2 2>/dev/null
        return 1
    }
    export DISPLAY=":$number"
}

# "<width>x<height> <mode>@<rate>" of screen 0 and its output's current mode, as xrandr sees them.
xrandr_screen() {
    local size rate
    size=$(xrandr | sed -n 's/^Screen 0:.*current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
    rate=$(xrandr | awk '/^ / { for (i = 2; i <= NF; i++) if ($i ~ /\*/) { sub(/[*+]+/, "", $i); print $1 "@" $i } }')
    echo "$size $rate"
}
