#!/usr/bin/env bash
# The saver under a private X server: snow over the picture, ending by key, mouse and signal with
# the grabs given back, the preview inside a host window, and switches that name no mode.
set -u
saver=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
start_xvfb 800x600x24 || exit 1

work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export GLIMMERFALL_DATA_DIR=$work/nodata # no scene files: the built-in picture stays

start_saver() { # start_saver TRACE ARGS...: starts the saver in the background, sets $pid
    local trace=$1
    shift
    GLIMMERFALL_TRACE=$trace "$saver" "$@" >>"$work/saver.log" 2>&1 &
    pid=$!
}

# Prepared settings: initialised, with the defaults and the given overrides ("Section/Key=value").
prepare_settings() {
    local ini=$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini
    mkdir -p "$(dirname "$ini")"
    initialised_settings 0 >"$ini"
    local kv
    for kv in "$@"; do
        python3 - "$ini" "$kv" <<'PY'
import configparser, sys
ini, kv = sys.argv[1], sys.argv[2]
key, value = kv.split("=", 1)
section, name = key.split("/")
c = configparser.ConfigParser(); c.optionxform = str; c.read(ini)
if not c.has_section(section): c.add_section(section)
c.set(section, name, value)
with open(ini, "w") as f: c.write(f, space_around_delimiters=False)
PY
    done
}

echo "== snow falls over the picture, a key ends the saver and gives the desktop back"
rm -rf "$XDG_CONFIG_HOME"
trace=$work/key.trace
start_saver "$trace" /s
check "the saver starts its snowfall" wait_for "$trace" 'saver.running flakes=2000'
check "it takes the keyboard and pointer" wait_for "$trace" 'saver.grab keyboard=1 pointer=1'
check "no other client can grab the input" test "$("$probe" grab)" = taken
sleep 1
import -window root "$work/a.png"
sleep 1
import -window root "$work/b.png"
changed=$(/usr/bin/compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
check "snow pixels change between screenshots a second apart ($changed)" test "${changed%.*}" -gt 500
# The window covers the screen: its corners show the picture's back colour or the picture.
size=$(identify -format '%wx%h' "$work/b.png")
check "the screenshot covers the screen ($size)" test "$size" = 800x600
xdotool key a
check "a key ends the saver" wait_gone "$pid" 5
check "the trace names the key" grep -q 'saver.end cause=key' "$trace"
check "the input is free again" test "$("$probe" grab)" = free
check "the first run wrote the defaults" grep -q 'settings.initialised' "$trace"

echo "== the mouse is ignored until the fifth second, then four moves end the saver"
prepare_settings
trace=$work/mouse.trace
start_saver "$trace" /s
wait_for "$trace" 'saver.grab' 10
for x in 100 200 300 400 500 600; do xdotool mousemove "$x" 300; sleep 0.1; done
check "early moves are ignored" kill -0 "$pid"
check "the mouse is armed after the fifth tick" wait_for "$trace" 'mouse.armed ticks=5' 10
for x in 110 210 310; do xdotool mousemove "$x" 320; sleep 0.1; done
check "three moves are not enough with sensitivity 4" kill -0 "$pid"
xdotool mousemove 410 320
check "the fourth move ends it" wait_gone "$pid" 5
check "the trace names the mouse" grep -q 'saver.end cause=mouse' "$trace"

echo "== SIGTERM ends the saver as a key does"
trace=$work/term.trace
start_saver "$trace" /s
wait_for "$trace" 'saver.grab' 10
kill -TERM "$pid"
check "SIGTERM ends the saver" wait_gone "$pid" 5
check "the trace names the signal" grep -q 'saver.end cause=signal' "$trace"
check "the input is free again after SIGTERM" test "$("$probe" grab)" = free

echo "== a second /s instance ends at once; one started plainly runs"
trace=$work/first.trace
start_saver "$trace" /s
first=$pid
wait_for "$trace" 'saver.running' 10
trace2=$work/second.trace
start_saver "$trace2" /s
check "a second /s ends at once" wait_gone "$pid" 5
check "... as a second instance" grep -q 'main.second_instance' "$trace2"
kill -TERM "$first"
wait_gone "$first" 5

echo "== the dialog and the preview count as running instances: a /s beside them ends at once"
beside() { # beside NAME WHAT: a /s started now ends at once as a second instance
    local trace=$work/$1.trace
    start_saver "$trace" /s
    check "a /s beside the $2 ends at once" wait_gone "$pid" 5
    check "... as a second instance" grep -q 'main.second_instance' "$trace"
    kill -TERM "$pid" 2>/dev/null && wait_gone "$pid" 5
}
start_saver "$work/dialog.trace" /c
dialog=$pid
check "the dialog runs" wait_for "$work/dialog.trace" 'dialog\.write' 10
beside beside-dialog dialog
kill -TERM "$dialog"
wait_gone "$dialog" 5
"$probe" host 300 200 >"$work/beside-host.id" &
host_pid=$!
wait_for "$work/beside-host.id" '^[0-9]+$' 5
start_saver "$work/beside-preview.trace" /p "$(cat "$work/beside-host.id")"
preview=$pid
check "the preview runs" wait_for "$work/beside-preview.trace" 'preview.shown' 10
beside beside-saver preview
kill -TERM "$host_pid"
check "the preview ends with its host" wait_gone "$preview" 5

echo "== the preview goes inside its host window and ends with it"
"$probe" host 300 200 >"$work/host.id" &
host_pid=$!
wait_for "$work/host.id" '^[0-9]+$' 5
host=$(cat "$work/host.id")
trace=$work/preview.trace
start_saver "$trace" /p "$host"
check "the preview is shown in the host" wait_for "$trace" "preview.shown host=$host width=300 height=200" 10
check "the host has a child window" test "$("$probe" children "$host")" -ge 1
kill -TERM "$host_pid"
check "the preview ends with its host" wait_gone "$pid" 5
start_saver "$work/nohost.trace" /p 12345
check "a preview id that is no window ends at once" wait_gone "$pid" 5
check "... saying so" grep -q 'preview.nohost host=12345' "$work/nohost.trace"

echo "== switches that name no mode end at once, without a window system"
for arg in /x -s; do
    DISPLAY= GLIMMERFALL_TRACE=$work/none.trace timeout 5 "$saver" "$arg"
    check "'$arg' ends at once with success" test $? -eq 0
done
check "... choosing no mode" grep -q 'main.mode mode=none' "$work/none.trace"

summary
