#!/usr/bin/env bash
# glimmerfall.scr full screen under Wine on a dummy Xorg server with two monitors side by side:
# the primary switches to 800 x 600, the other monitor keeps its mode under a black window for the
# whole run, no desktop pixel shows on either, input on that window ends the saver by the same
# rules (moves counted once, after the arming delay), and after a click, mouse moves, a key, SIGTERM and SIGKILL of
# the saver (its supervisor restores) and SIGTERM of the supervisor (the saver ends itself) the
# whole layout (`xrandr`, `xrandr --listmonitors`) is exactly as before.
# Wine confines the pointer to a full-screen window and drops synthetic X events, so the X
# server's pointer cannot reach the other monitor's window: window_probe posts the click and the
# moves to it instead.
# Usage: monitors_test.sh GLIMMERFALL_SCR WINEPREFIX WINDOW_PROBE
set -u
SCR=$1
PROBE=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xorg || exit 1
GLIMMERFALL_DATA_DIR=$(winpath "$WORK/nodata") # the built-in picture, no music
export GLIMMERFALL_DATA_DIR

# The dummy driver's second output, lit at 1024 x 768 to the right of the first. The desktop is
# magenta, which no scene shows.
xrandr --addmode DUMMY1 1024x768 &&
    xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 || exit 1
xsetroot -solid '#ff00ff'
layout() { xrandr; xrandr --listmonitors; }
# Read back before any Wine program starts: a program started right after the xrandr call may
# still find one monitor.
before=$(layout)
echo "$before" | grep -q 'DUMMY1 connected 1024x768+1024+0' || { echo "no second monitor"; exit 1; }
# The other monitor's place as the X server has it now: "WxH+X+Y".
other() { xrandr | sed -n 's/^DUMMY1 connected \([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1/p'; }

# magenta PNG WxH+X+Y: how many desktop pixels show in that rectangle.
magenta() {
    /usr/bin/convert "$1" -crop "$2" +repage -alpha off -fill black +opaque '#ff00ff' \
        -fill white -opaque '#ff00ff' -format '%[fx:round(mean*w*h)]' info:
}
# colours PNG WxH+X+Y: the distinct colours in that rectangle.
colours() { /usr/bin/convert "$1" -crop "$2" +repage -alpha off -unique-colors txt:- | grep -c '^[0-9]'; }
# covered AREA: nothing of the desktop on either monitor, the other one (AREA) all black. A window
# may take a moment to be painted: look again for up to three seconds.
covered() {
    local i
    for ((i = 0; i < 15; i++)); do
        /usr/bin/import -window root "$WORK/shot.png"
        [ "$(magenta "$WORK/shot.png" 800x600+0+0)" = 0 ] &&
            [ "$(magenta "$WORK/shot.png" "$1")" = 0 ] &&
            [ "$(colours "$WORK/shot.png" "$1")" = 1 ] && return 0
        sleep 0.2
    done
    return 1
}

initialised_settings 0 | settings_import # the mouse sensitivity 4
for ending in click moves key SIGTERM SIGKILL supervisor; do
    echo "== ended by $ending"
    failed_before=$FAILED
    saver_start "$ending" /s
    check "$ending: the saver runs" wait_for "$WORK/$ending.trace" 'saver\.running' 60
    wait_for "$WORK/$ending.trace" 'saver\.flag running=1' 10
    area=$(other)
    x=${area#*+}
    x=${x%+*}
    check "$ending: the primary alone switched, the other monitor keeps its mode ($area)" \
        bash -c 'xrandr | grep -q "^DUMMY0 connected primary 800x600+0+0" &&
                 xrandr | grep -q "^DUMMY1 connected 1024x768+"'
    # Wine closes the gap a smaller primary leaves: the saver tries to put the monitor back and
    # says where it stays.
    [ "$x" = 1024 ] ||
        check "$ending: the monitor's move is in the trace" grep -q \
            "display.layout monitor=.*DISPLAY2.* was=1024x768x32@60+1024+0r0 .*now=1024x768x32@60+$x+0r0" \
            "$WORK/$ending.trace"
    check "$ending: the other monitor has its cover where it is" grep -q \
        "saver.cover monitor=.*DISPLAY2.* x=$x y=0 width=1024 height=768" "$WORK/$ending.trace"
    check "$ending: the saver's window is on the primary monitor" \
        grep -q 'saver.placed width=800 height=600 x=0 y=0' "$WORK/$ending.trace"
    check "$ending: no desktop pixel on either monitor" covered "$area"
    [ "$ending" = click ] && cp "$WORK/shot.png" "$WORK/two-monitors.png"
    child=$SAVER_PID
    supervisor=$(saver_supervisor "$SAVER_PID")
    case $ending in
    click) probe click GlimmerfallCover >/dev/null ;;
    moves)
        # Before the arming a move is not counted; after it three moves leave the saver running
        # (each counted once) and the fourth ends it.
        probe move GlimmerfallCover >/dev/null
        wait_for "$WORK/$ending.trace" 'mouse.armed' 20
        for n in 1 2 3; do
            probe move GlimmerfallCover >/dev/null
            sleep 0.3
        done
        sleep 1
        check "moves: three moves are not enough" kill -0 "$child" 2>/dev/null
        probe move GlimmerfallCover >/dev/null
        ;;
    key) xdotool mousemove $((x + 500)) 400 key a ;;
    SIGTERM) kill -s TERM "$child" ;;
    SIGKILL) kill -s KILL "$child" ;;
    supervisor) kill -s TERM "$supervisor" ;;
    esac
    check "$ending: the saver ends" bash -c "$(declare -f wait_gone); wait_gone $child 30 && wait_gone $supervisor 30"
    case $ending in
    click) check "click: ended by the button's release" grep -q 'saver.end cause=button' "$WORK/$ending.trace" ;;
    moves) check "moves: ended by the fourth move" grep -q 'saver.end cause=mouse' "$WORK/$ending.trace" ;;
    key) check "key: ended by the key" grep -q 'saver.end cause=key' "$WORK/$ending.trace" ;;
    supervisor) check "supervisor: the saver saw its supervisor go and ended itself" \
        grep -q 'saver.end cause=supervisor-gone' "$WORK/$ending.trace" ;;
    *) check "$ending: the supervisor restored" \
        grep -q 'display.guard .*restore=1 ok=1' "$WORK/$ending.trace" ;;
    esac
    after=$(layout)
    check "$ending: the layout is exactly as before" [ "$after" = "$before" ]
    [ "$after" = "$before" ] || diff <(echo "$before") <(echo "$after")
    /usr/bin/import -window root "$WORK/after.png"
    check "$ending: the desktop shows again on the other monitor" \
        [ "$(magenta "$WORK/after.png" 1024x768+1024+0)" = $((1024 * 768)) ]
    [ "$FAILED" -eq "$failed_before" ] || show_trace "$ending"
    # Whatever a failed round left, the next one starts with no saver and the same layout.
    [ -z "$(saver_pids)" ] || wineserver_stop "$WINEPREFIX"
    xrandr --output DUMMY0 --mode 1024x768 --rate 60 --pos 0x0 \
        --output DUMMY1 --mode 1024x768 --pos 1024x0 >/dev/null 2>&1
done
[ -n "${MONITORS_SHOT:-}" ] && cp "$WORK/two-monitors.png" "$MONITORS_SHOT"
summary
