#!/usr/bin/env bash
# The full-screen saver on two monitors side by side: the saver's monitor switches to 800 x 600,
# the other one keeps its mode and place under a black window, no desktop pixel shows on either,
# input over the other monitor ends the saver by the same rules, and the whole layout is exactly
# as before after a click, mouse moves, a key, SIGTERM and SIGKILL.
# Usage: monitors_test.sh <glimmerfall>
set -uo pipefail
saver=$1
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/xserver.sh"
start_xorg_dummy || exit 1
work=$XSERVER_WORK
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export GLIMMERFALL_DATA_DIR=$work/nodata # the built-in picture, no music
trace=$work/trace

# The dummy driver's second output, lit at 1024 x 768 to the right of the first: two RandR
# monitors on one screen of 2048 x 768. The desktop is magenta, which no scene shows.
xrandr --addmode DUMMY1 1024x768 &&
    xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 || exit 1
xsetroot -solid '#ff00ff'
layout() { xrandr; xrandr --listmonitors; }
before=$(layout)
echo "$before" | grep -q 'DUMMY1 connected 1024x768+1024+0' || { echo "no second monitor"; exit 1; }

# magenta PNG WxH+X+Y: how many desktop pixels show in that rectangle.
magenta() {
    /usr/bin/convert "$1" -crop "$2" +repage -alpha off -fill black +opaque '#ff00ff' \
        -fill white -opaque '#ff00ff' -format '%[fx:round(mean*w*h)]' info:
}
# colours PNG WxH+X+Y: the distinct colours in that rectangle.
colours() { /usr/bin/convert "$1" -crop "$2" +repage -alpha off -unique-colors txt:- | grep -c '^[0-9]'; }

# The screen while the saver runs: nothing of the desktop on either monitor, the other monitor
# all black. A window may take a moment to be painted: look again for up to three seconds.
covered() {
    local i
    for ((i = 0; i < 15; i++)); do
        /usr/bin/import -window root "$work/shot.png"
        [ "$(magenta "$work/shot.png" 800x600+0+0)" = 0 ] &&
            [ "$(magenta "$work/shot.png" 1024x768+1024+0)" = 0 ] &&
            [ "$(colours "$work/shot.png" 1024x768+1024+0)" = 1 ] && return 0
        sleep 0.2
    done
    return 1
}

# The X server's idle time in milliseconds (MIT-SCREEN-SAVER): what its screen-saver and DPMS
# timers count from. Only input sets it back.
server_idle_ms() {
    python3 - <<'PY'
import ctypes
x11, xss = ctypes.CDLL('libX11.so.6'), ctypes.CDLL('libXss.so.1')
class Info(ctypes.Structure):
    _fields_ = [('window', ctypes.c_ulong), ('state', ctypes.c_int), ('kind', ctypes.c_int),
                ('til_or_since', ctypes.c_ulong), ('idle', ctypes.c_ulong),
                ('event_mask', ctypes.c_ulong)]
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
xss.XScreenSaverAllocInfo.restype = ctypes.POINTER(Info)
display = ctypes.c_void_p(x11.XOpenDisplay(None))
info = xss.XScreenSaverAllocInfo()
xss.XScreenSaverQueryInfo(display, ctypes.c_ulong(x11.XDefaultRootWindow(display)), info)
print(info.contents.idle)
PY
}

for ending in click moves key SIGTERM SIGKILL; do
    rm -f "$trace"
    GLIMMERFALL_TRACE=$trace "$saver" /s >>"$work/saver.log" 2>&1 &
    pid=$! # the saver; its supervisor runs in a session of its own
    check "$ending: the saver runs" wait_for "$trace" 'saver.running'
    check "$ending: the other monitor is covered where it is" \
        grep -q 'saver.cover monitor=DUMMY1 x=1024 y=0 width=1024 height=768' "$trace"
    check "$ending: only the saver's monitor switched" \
        bash -c 'xrandr | grep -q "^DUMMY0 connected primary 800x600+0+0" &&
                 xrandr | grep -q "^DUMMY1 connected 1024x768+1024+0"'
    check "$ending: no desktop pixel on either monitor" covered
    [ "$ending" = click ] && cp "$work/shot.png" "$work/two-monitors.png"
    if [ "$ending" = SIGTERM ]; then
        idle=$(server_idle_ms)
        sleep 1.5
        check "the saver does not keep the display awake (idle ${idle} ms, then $(server_idle_ms))" \
            test "$(server_idle_ms)" -ge $((idle + 1400))
    fi
    case $ending in
    click) xdotool mousemove 1500 400 click 1 ;;
    moves)
        wait_for "$trace" 'mouse.armed' 15
        for x in 1300 1350 1400 1450 1500 1550 1600 1650 1700 1750; do
            xdotool mousemove "$x" 500
            sleep 0.05
        done
        ;;
    key) xdotool mousemove 1500 400 key a ;;
    SIGTERM) kill -s TERM "$pid" ;;
    SIGKILL) kill -s KILL "$pid" ;;
    esac
    check "$ending: the saver ends" wait_gone "$pid"
    check "$ending: its supervisor settles" wait_for "$trace" 'display.guard ' 10
    case $ending in
    click) check "click: ended by the click" grep -Eq 'saver.end cause=(button|click)' "$trace" ;;
    moves) check "moves: ended by the mouse" grep -q 'saver.end cause=mouse' "$trace" ;;
    key) check "key: ended by the key" grep -q 'saver.end cause=key' "$trace" ;;
    SIGKILL) check "SIGKILL: the supervisor restored" \
        grep -q 'display.guard restore=1 ok=1' "$trace" ;;
    esac
    after=$(layout)
    check "$ending: the layout is exactly as before" [ "$after" = "$before" ]
    [ "$after" = "$before" ] || diff <(echo "$before") <(echo "$after")
    /usr/bin/import -window root "$work/after.png"
    check "$ending: the desktop shows again on the other monitor" \
        [ "$(magenta "$work/after.png" 1024x768+1024+0)" = $((1024 * 768)) ]
done
[ -n "${MONITORS_SHOT:-}" ] && cp "$work/two-monitors.png" "$MONITORS_SHOT"
[ "$FAILED" -eq 0 ] || sed 's/^/  trace: /' "$trace"
summary
