#!/usr/bin/env bash
# The Windows programs beside planted libraries: a folder holding glimmerfall.scr, feedback.exe and
# the data folder, and stand-ins named after every library they use that is no known DLL (winmm,
# WindowsCodecs, mpr, mciseq, midimap, comctl32, wininet), each leaving a marker file when loaded.
# Wine is made to search the program's folder first, as Windows does for such names
# (WINEDLLOVERRIDES=<name>=n,b). The saver shows its scene and plays its songs through MCI, the
# password mode asks, the dialog opens and the feedback program opens the page, and no marker
# ever appears.
# Usage: safe_loading_test.sh GLIMMERFALL_SCR FEEDBACK_EXE WINEPREFIX WINDOW_PROBE PLANTED_DLL
#        DATA_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$3" xorg || exit 1
PROBE=$4
data=$6
app=$WORK/app
mkdir -p "$app"
cp "$1" "$2" "$app/"
cp -r "$data/." "$app/"
SCR=$app/glimmerfall.scr
planted="winmm.dll WindowsCodecs.dll mpr.dll mciseq.dll midimap.dll comctl32.dll wininet.dll"
for name in $planted; do cp "$5" "$app/$name"; done
overrides="winmm,windowscodecs,mpr,mciseq,midimap,comctl32,wininet=n,b"
unset GLIMMERFALL_DATA_DIR
record_browser

# none_loaded: no planted library has left its marker.
none_loaded() {
    local marker found=0
    for marker in "$app"/*.loaded; do
        [ -e "$marker" ] || continue
        echo "  loaded: $(basename "$marker" .loaded) by $(iconv -f UTF-16LE -t UTF-8 "$marker")"
        found=1
    done
    return $found
}
# The programs' import tables, which load before any of their code runs, name known DLLs only.
known="ADVAPI32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll SHELL32.dll USER32.dll"
for program in glimmerfall.scr feedback.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$app/$program" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')
    others=$(for dll in $imports; do [[ " $known " == *" $dll "* ]] || echo "$dll"; done | tr '\n' ' ')
    check "$program imports known DLLs only (${others:-none other})" [ -z "$others" ]
done

echo "== the saver: its scene, its songs through MCI, the password mode"
{
    initialised_settings 0
    for n in $(seq 1 15); do echo "Music$n=$([ "$n" -le 7 ] && echo 1 || echo 0)"; done
} | settings_import
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides" saver_start saver /s
check "the saver runs" wait_for "$WORK/saver.trace" 'saver\.running' 60
check "it loads its scene from its folder" \
    wait_for "$WORK/saver.trace" 'scene\.loaded scene=1 file=.*app.*scene1\.jpg' 10
# two_songs: two songs have started (with no MIDI output device the playlist moves on each second).
two_songs() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(grep -c ' song\.started ' "$WORK/saver.trace")" -ge 2 ] && return 0
        sleep 0.1
    done
    return 1
}
check "two songs start" two_songs
check "... and MCI opened each" bash -c "! grep -q 'sound.failed' '$WORK/saver.trace'"
import -window root "$WORK/saver.png"
d=$(distance "$WORK/saver.png" "$data/BMP/scene1.jpg")
check "the screen shows scene 1 (distance $d)" python3 -c "import sys; sys.exit(not float('$d') < 0.08)"
xdotool key a
check "a key ends it" wait_gone "$SAVER_PID" 20
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides" saver_start password /a
check "/a asks for the password and closes" wait_for "$WORK/password.trace" 'password\.closed' 60
xdotool key a
wait_gone "$SAVER_PID" 20
wineserver_stop "$WINEPREFIX"

echo "== the dialog and the feedback program"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides" saver_start dialog /c
check "the dialog opens" probe client 'Glimmerfall Control Box*'
xdotool key Escape
check "Escape ends it" wait_gone "$SAVER_PID" 20
GLIMMERFALL_TRACE=$(winpath "$WORK/feedback.trace") WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides" \
    wine "$app/feedback.exe" >"$WORK/feedback.out" 2>&1 &
feedback=$!
check "the feedback program ends by itself" wait_gone "$feedback" 30
check "it found the machine connected" grep -q 'feedback.connection connected=1' "$WORK/feedback.trace"
check "and opened the page" wait_for "$WORK/opened" . 10
wineserver_stop "$WINEPREFIX"

check "no planted library was loaded" none_loaded
summary || { for t in saver password dialog feedback; do show_trace $t; done; exit 1; }
