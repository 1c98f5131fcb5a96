#!/usr/bin/env bash
# Runs the real feedback program under a private X server, offline and online, with the browser
# replaced by a script that records every address it is asked to open.
#
# Usage: feedback_test.sh <feedback program> <maker web host>
# With FEEDBACK_SCREENSHOT=<file.png> set, the offline window is also saved there.
#
# What the program sees of the network is decided by a private network namespace
# (unshare -rn): with only a loopback and no route it is offline; with a default route it is
# online. GIO's netlink monitor is named so that a NetworkManager outside the namespace is not
# asked about the machine's real connection.
set -euo pipefail
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND"' ERR

program=$1
address="http://$2/feedback.htm"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xserver.sh
source "$here/xserver.sh"
# shellcheck source=lib.sh
source "$here/lib.sh"

if ! unshare -rn true 2>/dev/null; then
    echo "SKIP: no private network namespace here (unshare -rn fails)"
    exit 77
fi

start_xvfb 1024x768x24
work="$XSERVER_WORK/feedback"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export GIO_USE_NETWORK_MONITOR=netlink
export GLIMMERFALL_TRACE="$work/trace"
cat >"$work/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
SCRIPT
chmod +x "$work/browser"
export BROWSER="$work/browser"

fail() {
    echo "FAILED: $*"
    FAILED=$((FAILED + 1))
}

# Starts the program in the background, offline or online; sets pid.
start_feedback() {
    rm -f "$work/opened" "$work/trace"
    if [ "$1" = online ]; then
        unshare -rn sh -c 'ip link set lo up && ip route add default dev lo && exec "$0"' \
            "$program" 2>"$work/stderr" &
    else
        unshare -rn "$program" 2>"$work/stderr" &
    fi
    pid=$!
}

# Prints the id of the program's window with the given title once it is mapped; fails after 10 s.
await_window() {
    local title=$1 id i
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s for the program to end; fails if it is still running or ended with an error.
await_end() {
    local status=0
    if ! wait_gone "$pid" 10; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
        echo "still running after 10 s"
        return 1
    fi
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "ended with status $status: $(cat "$work/stderr")"; return 1; }
}

# The browser is started detached and may write after the program has ended: wait for its first
# line, then a little longer so that a second one would be seen too.
opened_after_end() {
    local i
    for ((i = 0; i < 50; i++)); do
        [ -s "$work/opened" ] && break
        sleep 0.1
    done
    sleep 0.3
    cat "$work/opened" 2>/dev/null || true
}

trace_has() { grep -q -- " $1\$" "$work/trace" 2>/dev/null; }

# Clicks at a point of the window given in the form's pixels.
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# The buttons' centres: Yes at 2610,2295 + 1350x345 twips, No at 2595,2685 + 1365x330.
yes_x=219 yes_y=165 no_x=218 no_y=190

echo "== offline, No: the window shows; nothing is opened"
start_feedback offline
if window=$(await_window "Tidelume Feedback"); then
    trace_has "feedback.connection connected=0" || fail "the trace does not say offline"
    icons=$(xprop -id "$window" _NET_WM_ICON | { grep -o 'Icon ([0-9]* x [0-9]*)' || true; } |
        tr '\n' ' ')
    [ "$icons" = "Icon (16 x 16) " ] || fail "window icons: '$icons', expected one of 16 x 16"
    if [ -n "${FEEDBACK_SCREENSHOT:-}" ]; then
        geometry=$(xdotool getwindowgeometry --shell "$window")
        eval "$geometry"
        sleep 0.3 # let the first paint finish
        /usr/bin/import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
            "$FEEDBACK_SCREENSHOT"
        echo "screenshot: $FEEDBACK_SCREENSHOT"
    fi
    click_at "$window" $no_x $no_y
    await_end || fail "No did not end the program"
    opened=$(opened_after_end)
    [ -z "$opened" ] || fail "No opened: $opened"
    trace_has "feedback.end by=no" || fail "the trace does not record the end by No"
else
    fail "no window 'Tidelume Feedback' appeared"
    kill "$pid" 2>/dev/null || true
fi

echo "== offline, Yes then OK: the page opens once, after OK"
start_feedback offline
if window=$(await_window "Tidelume Feedback"); then
    click_at "$window" $yes_x $yes_y
    if box=$(await_window "Thank You"); then
        sleep 0.5
        [ ! -s "$work/opened" ] || fail "opened before OK: $(cat "$work/opened")"
        kill -0 "$pid" 2>/dev/null || fail "ended before OK"
        xdotool key Return
        await_end || fail "OK did not end the program"
        opened=$(opened_after_end)
        [ "$opened" = "$address" ] || fail "opened '$opened', expected '$address' once"
    else
        fail "no 'Thank You' box appeared"
        kill "$pid" 2>/dev/null || true
    fi
else
    fail "no window 'Tidelume Feedback' appeared"
    kill "$pid" 2>/dev/null || true
fi

echo "== online: the page opens at once and the program ends"
start_feedback online
await_end || fail "online, the program did not end by itself"
opened=$(opened_after_end)
[ "$opened" = "$address" ] || fail "opened '$opened', expected '$address' once"
trace_has "feedback.connection connected=1" || fail "the trace does not say online"
trace_has "feedback.end by=online" || fail "the trace does not record the end when online"

if [ "$FAILED" -eq 0 ]; then
    echo "all passed"
else
    echo "$FAILED failed"
    exit 1
fi
