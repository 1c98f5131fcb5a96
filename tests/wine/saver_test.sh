#!/usr/bin/env bash
# glimmerfall.scr full screen under Wine, on a dummy Xorg server with real display modes: the first
# start on an empty registry, the 800 x 600 85 Hz mode and the desktop's mode given back by a key,
# after kill -9 of the saver and never over a mode set by hand, a held key acting once, Wine's
# spontaneous first mouse move absorbed by the arming rule, and the single-instance rule.
# Usage: saver_test.sh GLIMMERFALL_SCR WINEPREFIX PREVIEW_HOST DATA_DIR END_TREE
set -u
SCR=$1
here=$(cd "$(dirname "$0")" && pwd)
host_program=$3
end_tree=$5
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xorg || exit 1
desktop="1024x768 1024x768@60.00"
GLIMMERFALL_DATA_DIR=$(winpath "$4")
export GLIMMERFALL_DATA_DIR

# wait_running NAME: the saver of that trace runs (60 s: a Wine start may be slow on a busy machine)
wait_running() { wait_for "$WORK/$1.trace" 'saver\.running' 60; }
end_with_key() { # end_with_key PARENT: a key ends the saver and its supervisor
    xdotool key a
    wait_gone "$1" 20
}

echo "== first start on an empty registry"
settings_clear
WINEDEBUG=-all,+reg saver_start first /s
check "the saver runs" wait_running first || show_trace first
check "the 32-bit 85 Hz mode is chosen" \
    grep -q 'display.chosen index=[0-9]* description="800 x 600, 32bit color, 85 Hz"' "$WORK/first.trace"
check "the screen runs at 800 x 600, 85 Hz" [ "$(xrandr_screen)" = "800x600 800x600@85.06" ]
check "the window has shown" wait_for "$WORK/first.trace" 'saver\.flag running=1 ok=1' 10
sleep 1
import -window root "$WORK/a.png"
sleep 0.5
import -window root "$WORK/b.png"
check "the screen's picture is 800 x 600" [ "$(identify -format '%wx%h' "$WORK/a.png")" = 800x600 ]
changed=$(/usr/bin/compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1)
check "snow pixels change between two screenshots ($changed)" [ "${changed%% *}" -gt 500 ]

# Every default in the registry, as REG_SZ, under the four sections.
expected=$WORK/expected
{
    for n in $(seq 1 7); do echo "Music1 Music$n 1"; done
    for n in $(seq 8 15); do echo "Music1 Music$n 0"; done
    echo "Music1 SoundOff 0"
    for n in $(seq 16 30); do echo "Music2 Music$n 0"; done
    for n in $(seq 1 10); do echo "Settings BG$n 1"; done
    printf 'Settings %s\n' "CkRotate 1" "Flakes 2000" "Intense 6" "Random 5" "RotateBG 1" \
        "Weight 5" "Wind 3" "SetReg 2"
    printf 'System %s\n' "Calendar 0" "CountD 0" "FontCD 14" "FontSize 20" \
        "Message Merry Christmas" "MouseSen 4" "ShowMsg 0"
} | sort >"$expected"
for section in Music1 Music2 Settings System; do
    wine reg query "HKCU\\Software\\VB and VBA Program Settings\\GlimmerQ\\$section" 2>/dev/null |
        tr -d '\r' | awk -v s="$section" '$2 == "REG_SZ" { v = $3; for (i = 4; i <= NF; i++) v = v " " $i; print s, $1, v }'
done | sort >"$WORK/stored"
check "the registry holds every first-run value as REG_SZ" diff "$expected" "$WORK/stored"
# The saver's writes to the registry, in the order Wine's registry trace saw them: the marker
# comes last.
names=" $(cut -d' ' -f2 "$expected" | tr '\n' ' ')"
grep -o 'NtSetValueKey ([^,]*,L"[^"]*"' "$WORK/first.err" | sed 's/.*L"//; s/"$//' |
    while read -r name; do [[ $names == *" $name "* ]] && echo "$name"; done >"$WORK/writes"
check "56 values written, the marker last" \
    [ "$(wc -l <"$WORK/writes")" = 56 -a "$(tail -n 1 "$WORK/writes")" = SetReg ]

echo "== a held key acts once, Wine's first mouse move is absorbed"
check "Wine's spontaneous mouse move came before the arming" \
    awk '/input.first_move/ { m = 1 } /mouse.armed/ { exit !m } END { if (!m) exit 1 }' "$WORK/first.trace"
xdotool keydown Up
sleep 2
xdotool keyup Up
wait_for "$WORK/first.trace" 'snow\.restart flakes=2100' 10
sleep 1
check "a held Up adds 100 flakes once" [ "$(grep -c 'snow\.restart flakes=2[1-9]00' "$WORK/first.trace")" = 1 ]
check "the saver still runs after its arming" kill -0 "$SAVER_PID"

echo "== a second /s ends at once, unless \"Display Properties\" is open"
saver_start second /s
check "a second /s ends at once" wait_gone "$SAVER_PID" 30
check "it says why" grep -q 'main.second_instance' "$WORK/second.trace"
wine "$host_program" "$(winpath "$WORK/dp.report")" "Display Properties" >/dev/null 2>&1 &
host=$!
wait_for "$WORK/dp.report" '^host' 30
saver_start third /s
check "with \"Display Properties\" open it runs" wait_running third
third=$SAVER_PID
touch "$WORK/dp.report.close"
wait_gone "$host" 10
end_with_key "$third" # the newest saver is in front
check "the second saver ends with a key" bash -c "! kill -0 $third 2>/dev/null"
# The keyboard focus went with the second saver's window; the first, under the pointer, gets a
# click.
xdotool click 1
check "a click ends the first saver" wait_gone "$(saver_pids | head -n 1)" 20
check "no saver is left" [ -z "$(saver_pids)" ]
check "the desktop's mode is back" [ "$(xrandr_screen)" = "$desktop" ]
check "the saver gave it back itself" grep -q 'display.restore index=[0-9]* ok=1' "$WORK/first.trace"
check "the screen-saver flag is off again" grep -q 'saver.flag running=0 ok=1' "$WORK/first.trace"

echo "== the dialog and the preview count as running instances: a /s beside them ends at once"
# beside NAME: a /s started now ends at once as a second instance; one that runs is ended.
beside() {
    saver_start "$1" /s
    check "a /s beside the $2 ends at once" wait_gone "$SAVER_PID" 30
    check "... as a second instance" grep -q 'main.second_instance' "$WORK/$1.trace"
    if kill -0 "$SAVER_PID" 2>/dev/null; then
        wait_running "$1" && end_with_key "$SAVER_PID"
    fi
}
saver_start dialog /c
dialog=$SAVER_PID
check "the dialog runs" wait_for "$WORK/dialog.trace" 'dialog\.write' 60
beside beside_dialog dialog
kill -TERM "$dialog"
wait_gone "$dialog" 20
wine "$host_program" "$(winpath "$WORK/host.report")" >/dev/null 2>&1 &
host=$!
wait_for "$WORK/host.report" '^host' 30
read -r _ hwnd _ < <(grep '^host' "$WORK/host.report")
saver_start preview /p "$hwnd"
preview=$SAVER_PID
check "the preview runs" wait_for "$WORK/preview.trace" "preview.shown host=$hwnd" 60
beside beside_preview preview
touch "$WORK/host.report.close"
wait_gone "$host" 20
check "the preview ends with its host" wait_gone "$preview" 20
check "the desktop's mode is untouched" [ "$(xrandr_screen)" = "$desktop" ]

echo "== kill -9 of the saver: its supervisor gives the mode back"
saver_start killed /s
wait_running killed
check "the saver switched to 800 x 600" [ "$(xrandr_screen)" = "800x600 800x600@85.06" ]
supervisor=$(saver_supervisor "$SAVER_PID")
kill -9 "$SAVER_PID"
check "the supervisor ends" wait_gone "$supervisor" 30
check "it restored the mode" grep -q 'display.guard .*restore=1 ok=1' "$WORK/killed.trace"
check "the desktop's mode is back" [ "$(xrandr_screen)" = "$desktop" ]

echo "== the end of the saver's process tree: its supervisor is not part of it"
saver_start tree /s
wait_running tree
winpid=$(sed -n 's/.* display.supervisor started=1 pid=[0-9]* saver=\([0-9]*\).*/\1/p' "$WORK/tree.trace")
supervisor=$(saver_supervisor "$SAVER_PID")
check "the tree ended is the saver's ($winpid)" [ -n "$winpid" ]
supervisor_winpid=$(sed -n 's/.* display.supervisor started=1 pid=\([0-9]*\).*/\1/p' "$WORK/tree.trace")
wine "$end_tree" "$winpid" 2>/dev/null | tr -d '\r' >"$WORK/ended"
check "the saver was in it" grep -qx "$winpid" "$WORK/ended"
check "its supervisor was not" bash -c "[ -n '$supervisor_winpid' ] && ! grep -qx '$supervisor_winpid' '$WORK/ended'"
check "the saver ends" wait_gone "$SAVER_PID" 30
check "its supervisor gives the mode back" \
    wait_for "$WORK/tree.trace" 'display.guard .*restore=1 ok=1' 30
check "the desktop's mode is back" [ "$(xrandr_screen)" = "$desktop" ]
check "the supervisor ends" wait_gone "$supervisor" 30

echo "== kill -9 of the saver and its supervisor: the next start puts the recorded mode back"
record=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | head -n 1)/Glimmerfall/display.record
check "a good restore by the supervisor removed the record" [ ! -e "$record" ]
saver_start both /s
wait_running both
check "the saver recorded its switch" grep -q $'^switched\t1' "$record"
supervisor=$(saver_supervisor "$SAVER_PID")
kill -9 "$supervisor" "$SAVER_PID" # the supervisor first
wait_gone "$SAVER_PID" 30
check "the mode stays at 800 x 600 with both gone" [ "$(xrandr_screen)" = "800x600 800x600@85.06" ]
saver_start repaired /s
check "the next start puts the recorded mode back" \
    wait_for "$WORK/repaired.trace" 'display.repair restore=1 ok=1' 60
check "... before it lists the modes" \
    [ "$(grep -o -m1 -E 'display\.(repair|catalogue)' "$WORK/repaired.trace")" = display.repair ]
wait_running repaired
end_with_key "$SAVER_PID"
check "it ends at the desktop's mode" [ "$(xrandr_screen)" = "$desktop" ]
check "no record is left" [ ! -e "$record" ]

echo "== a supervisor slower than the next run leaves that run's display alone"
saver_start slow /s
wait_running slow
supervisor=$(saver_supervisor "$SAVER_PID")
kill -STOP "$supervisor"
kill -9 "$SAVER_PID"
wait_gone "$SAVER_PID" 30
saver_start after-slow /s
check "the next start repairs from the record" \
    wait_for "$WORK/after-slow.trace" 'display.repair restore=1 ok=1' 60
wait_running after-slow
kill -CONT "$supervisor"
check "the slow supervisor, let go, leaves it alone" \
    wait_for "$WORK/slow.trace" 'display.guard .*restore=0 why=newer-run' 30
check "the newer run keeps its mode" [ "$(xrandr_screen)" = "800x600 800x600@85.06" ]
end_with_key "$SAVER_PID"
check "the newer run ends at the desktop's mode" [ "$(xrandr_screen)" = "$desktop" ]

echo "== kill -9 after the user set a mode by hand: that mode stays"
saver_start manual /s
wait_running manual
xrandr --output DUMMY0 --mode 800x600 --rate 60
supervisor=$(saver_supervisor "$SAVER_PID")
kill -9 "$SAVER_PID"
check "the supervisor ends" wait_gone "$supervisor" 30
check "it restored nothing" grep -q 'display.guard .*restore=0 why=changed' "$WORK/manual.trace"
check "the user's mode is kept" [ "$(xrandr_screen)" = "800x600 800x600@60.32" ]

summary || { for t in first killed tree both repaired slow after-slow manual; do show_trace "$t"; done; exit 1; }
