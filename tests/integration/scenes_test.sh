#!/usr/bin/env bash
# The saver's scenes and text overlays under private X servers: the first enabled scene on screen,
# the change of scene after a minute, and the message, countdown and clock where they belong.
# Usage: scenes_test.sh SAVER DATA_DIR [SHOT]; with SHOT, the screenshot with every overlay on is
# copied there (how docs/saver-overlays.png is made).
set -u
saver=$1
data=$2
shot_copy=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
for tool in faketime python3 import /usr/bin/convert /usr/bin/compare; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT
export GLIMMERFALL_DATA_DIR=$data
# faketime preloads its library ahead of everything; a sanitizer build must accept that.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
# Two screens: one for the screenshots, one for runs that are only read from their trace, so that
# the minute-long rotation run goes on beside the others.
start_xvfb 800x600x24 || exit 1
shots_display=$DISPLAY
start_xvfb 800x600x24 || exit 1
trace_display=$DISPLAY

# launch NAME DISPLAY [Section/Key=value...] [-- WRAPPER...]: starts a saver with prepared settings
# and a folder of its own (settings, instance lock), tracing to $work/NAME.trace; sets $pid.
launch() {
    local name=$1 display=$2 home=$work/$1
    shift 2
    local overrides=() wrapper=()
    while [ $# -gt 0 ]; do
        if [ "$1" = -- ]; then
            shift
            wrapper=("$@")
            break
        fi
        overrides+=("$1")
        shift
    done
    mkdir -p "$home/config/Glimmerfall" "$home/run"
    chmod 700 "$home/run"
    python3 - "$home/config/Glimmerfall/GlimmerQ.ini" "${overrides[@]}" <<'PY'
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read_dict({
    "Settings": {"SetReg": "2", "Flakes": "2000", "Wind": "3", "Weight": "5", "Random": "5",
                 "CkRotate": "0", "RotateBG": "1", **{f"BG{n}": "1" for n in range(1, 11)}},
    "System": {"MouseSen": "4", "ShowMsg": "0", "Message": "", "FontSize": "20", "CountD": "0",
               "FontCD": "14", "Calendar": "0"},
    "Music1": {"SoundOff": "0"},
})
for kv in sys.argv[2:]:
    key, value = kv.split("=", 1)
    section, name = key.split("/")
    c.set(section, name, value)
with open(sys.argv[1], "w") as f:
    c.write(f, space_around_delimiters=False)
PY
    # The clock writes the date and time in the locale's formats: one fixed locale fixes its width.
    DISPLAY=$display LC_ALL=C.UTF-8 XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run \
        GLIMMERFALL_TRACE=$work/$name.trace "${wrapper[@]}" "$saver" /s >>"$work/saver.log" 2>&1 &
    pid=$!
    # faketime waits for the program it starts and passes no signal on: the saver is its child.
    if [ ${#wrapper[@]} -gt 0 ]; then
        local i child=""
        for ((i = 0; i < 50; i++)); do
            child=$(pgrep -P "$pid") && break
            sleep 0.1
        done
        pid=${child:-$pid}
    fi
}

finish() { # finish PID: ends a saver as the system would, and waits for it
    kill -TERM "$1" 2>/dev/null
    wait_gone "$1" 5
}

# Screenshot of the shots display after the saver is running and has drawn for a while.
screenshot() { # screenshot NAME
    DISPLAY=$shots_display import -window root "$work/$1.png"
}


# Bands of the 800 x 600 screen where each overlay's front label lies.
msg_band=783x40+10+5
days_band=340x32+2+562
cal_band=206x16+580+577

# The minute-long rotation run starts first and is read at the end.
launch rotate "$trace_display" Settings/CkRotate=1 Settings/RotateBG=1
rotate_pid=$pid

echo "== scene 1 off: the saver starts on scene 2, and shows it"
launch plain "$shots_display" Settings/BG1=0 System/Calendar=1 System/ShowMsg=0 \
    "System/Message=Merry Christmas"
plain_pid=$pid
check "the trace names scene 2" wait_for "$work/plain.trace" 'scene\.loaded scene=2 '
check "... and no other scene" test "$(grep -c 'scene\.loaded' "$work/plain.trace")" -eq 1
wait_for "$work/plain.trace" 'saver\.running' 10
sleep 2.5
screenshot plain
finish "$plain_pid"
d1=$(distance "$work/plain.png" "$data/BMP/scene1.jpg")
d2=$(distance "$work/plain.png" "$data/BMP/scene2.jpg")
d3=$(distance "$work/plain.png" "$data/BMP/scene9.jpg")
echo "   RMSE of the screen to scene 1: $d1, scene 2: $d2, scene 9: $d3"
check "the screen is scene 2's picture, much nearer to it than to scenes 1 and 9" \
    python3 -c "import sys; d1, d2, d3 = map(float, sys.argv[1:]); sys.exit(not (d2 < 0.05 and 3 * d2 < min(d1, d3)))" \
    "$d1" "$d2" "$d3"
read -r plain_msg _ < <(count_yellow "$work/plain.png" $msg_band)
read -r plain_days _ < <(count_yellow "$work/plain.png" $days_band)
read -r plain_cal _ < <(count_yellow "$work/plain.png" $cal_band)
check "no message, no countdown: their bands have no yellow ($plain_msg, $plain_days)" \
    test "$plain_msg" -lt 20 -a "$plain_days" -lt 20
check "date and time on but rotation off: the clock stays empty ($plain_cal)" test "$plain_cal" -lt 20

echo "== the three overlays over the scene"
launch all "$shots_display" Settings/BG1=0 Settings/CkRotate=1 Settings/RotateBG=5 \
    System/ShowMsg=1 "System/Message=Merry Christmas" System/FontSize=20 \
    System/CountD=1 System/FontCD=14 System/Calendar=1 -- faketime -f '@2026-12-20 21:05:03'
all_pid=$pid
wait_for "$work/all.trace" 'saver\.running' 10
check "both message labels get the text at 20 points" \
    test "$(grep -c 'overlay\.text label=[01] text="Merry Christmas" points=20$' "$work/all.trace")" -eq 2
sleep 2.5 # the clock is written at the first tick of the rotation timer
screenshot all
finish "$all_pid"
[ -n "$shot_copy" ] && cp "$work/all.png" "$shot_copy"
read -r msg msg_x _ < <(count_yellow "$work/all.png" $msg_band)
read -r days days_x _ < <(count_yellow "$work/all.png" $days_band)
read -r cal _ cal_span < <(count_yellow "$work/all.png" $cal_band)
echo "   yellow pixels: message $msg (mean x $msg_x), countdown $days (mean x $days_x)," \
    "clock $cal (spanning $cal_span px)"
check "the message is drawn in yellow across the top ($msg)" test "$msg" -gt 300
check "... centred on the screen (mean x $msg_x)" test $((10 + msg_x)) -gt 370 -a $((10 + msg_x)) -lt 430
check "the countdown is drawn at the bottom left ($days)" test "$days" -gt 200
check "the date and time are drawn at the bottom right ($cal)" test "$cal" -gt 100
# "20 Dec 2026---21:05:03" in 12-point bold fills most of its 206-pixel label; a face too wide for
# it breaks the line at the blank and the time falls below the label, out of sight.
check "the clock shows the time beside the date (text $cal_span px wide)" test "$cal_span" -gt 170

echo "== the countdown follows the date, read once at start"
# Each run starts its clock at the given moment and lets it run, so the saver's timers still tick.
days_cases=("2026-12-20 12:00:00|5" "2026-12-24 23:59:00|1" "2026-12-25 00:00:00|0"
    "2026-12-28 08:00:00|-3" "2027-12-31 18:00:00|-6" "2028-01-01 00:00:01|359")
i=0
for case in "${days_cases[@]}"; do
    i=$((i + 1))
    launch "days$i" "$trace_display" System/CountD=1 System/FontCD=16 -- faketime -f "@${case%|*}"
    days_pids+=("$pid")
done
i=0
for case in "${days_cases[@]}"; do
    i=$((i + 1))
    want="overlay\.text label=[45] text=\"${case#*|} Days Until Christmas\" points=16$"
    wait_for "$work/days$i.trace" 'saver\.running' 15
    check "on ${case%|*} the countdown reads ${case#*|}" \
        test "$(grep -Ec "$want" "$work/days$i.trace")" -eq 2
done
for p in "${days_pids[@]}"; do finish "$p"; done

echo "== a message is plain text"
launch markup "$trace_display" System/ShowMsg=1 "System/Message=<b>x</b>"
wait_for "$work/markup.trace" 'saver\.running' 10
check "the message is traced as the characters stored" \
    test "$(grep -c 'overlay\.text label=[01] text=<b>x</b> points=20$' "$work/markup.trace")" -eq 2
finish "$pid"

echo "== rotation: after 60 ticks of the 1-second timer the next scene, then fresh snow"
trace=$work/rotate.trace
check "the rotation run shows scene 1 first" wait_for "$trace" 'scene\.loaded scene=1 ' 5
check "scene 2 follows" wait_for "$trace" 'scene\.loaded scene=2 ' 75
finish "$rotate_pid"
t1=$(awk '$3 == "scene.loaded" && $4 == "scene=1" { print $1; exit }' "$trace")
t2=$(awk '$3 == "scene.loaded" && $4 == "scene=2" { print $1; exit }' "$trace")
echo "   scene 1 at ${t1:-?} s, scene 2 at ${t2:-?} s"
check "... about 60 s after scene 1" \
    python3 -c "import sys; sys.exit(not 57 <= float(sys.argv[2]) - float(sys.argv[1]) <= 66)" \
    "${t1:-0}" "${t2:-0}"
check "the change restarts the snowfall" \
    test "$(awk '$3 == "scene.loaded" && $4 == "scene=2" { n = NR } n && $3 == "snow.restart" { c++ }
        END { print c + 0 }' "$trace")" -ge 1

summary
