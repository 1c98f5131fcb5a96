#!/usr/bin/env bash
# The configuration dialog as a user meets it: "/c" on an empty store under a private X server,
# clicks and typing through xdotool at positions worked out from the dialog's twips, the "Stop
# sound after" box, the Help box, the web-site button with a recording browser, and OK; then the
# saver's first start, which must keep what was set in the dialog.
# Usage: setup_dialog.sh PROGRAM WEB_HOST
set -euo pipefail
program=$1
web_host=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/dialog_lib.sh"
# The saver's own screen size, so that its start at the end shows no display message.
start_xvfb 800x600x24

work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-dialog.XXXXXX")
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_xservers
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$work/config GLIMMERFALL_TRACE=$work/trace BROWSER=$work/browser
export XDG_RUNTIME_DIR=$work/run GLIMMERFALL_DATA_DIR=$work/nodata
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$work" >"$BROWSER"
chmod +x "$BROWSER"
ini=$(settings_file)

start_dialog
[ "$WIDTH" -eq 547 ] && [ "$HEIGHT" -eq 418 ] || fail "client area ${WIDTH}x$HEIGHT, expected 547x418"

# --- First use: the store is initialised exactly as the saver's first start does it, marker
# last, and then loaded: the dialog shows the first-run values and writes them back.
expect_traced 'settings.initialised keys=56'
for n in $(seq 1 10); do expect_value Settings "BG$n" 1; done
for kv in CkRotate=1 RotateBG=1 Wind=3 Weight=5 Intense=6 Random=5 Flakes=2000 SetReg=2; do
    expect_value Settings "${kv%%=*}" "${kv#*=}"
done
for n in $(seq 1 15); do expect_value Music1 "Music$n" $((n <= 7 ? 1 : 0)); done
for n in $(seq 16 30); do expect_value Music2 "Music$n" 0; done
expect_value Music1 SoundOff 0
for kv in ShowMsg=0 FontSize=20 "Message=Merry Christmas" MouseSen=4 CountD=0 Calendar=0 FontCD=14; do
    expect_value System "${kv%%=*}" "${kv#*=}"
done
[ "$(grep -c '=' "$ini")" -eq 56 ] || fail "expected 56 keys"
# What the controls show is what they wrote back, after the initialisation.
poll traced 'dialog.write section=System key=FontCD value=14 ok=1' || fail "the load did not end"
init_line=$(grep -n 'settings.initialised' "$GLIMMERFALL_TRACE" | cut -d: -f1)
first_write=$(grep -n 'dialog.write' "$GLIMMERFALL_TRACE" | head -1 | cut -d: -f1)
[ "$init_line" -lt "$first_write" ] || fail "the dialog wrote before the store was initialised"
for shown in 'key=Flakes value=2000' 'key=Wind value=3' 'key=Message value="Merry Christmas"' \
    'key=MouseSen value=4' 'key=FontSize value=20'; do
    traced "dialog.write section=[A-Za-z]* $shown ok=1" || fail "the load did not show $shown"
done
traced 'ok=0' && fail "a write failed"

# --- A click on "Show Message" flips its key at once, and back.
# Its box is at 4320,780 on the dialog (tab control 105,90 + frame 4110,450 + 105,240).
click_twips $((4320 + 400)) $((780 + 120))
expect_value System ShowMsg 1
click_twips $((4320 + 400)) $((780 + 120))
expect_value System ShowMsg 0

# --- Typing into "Number of Snow Flakes" stores every prefix.
# The box is 540 x 330 at 915,4695 (tab control + frame 225,465 + 585,4140).
click_twips $((915 + 270)) $((4695 + 165))
xdotool key ctrl+a BackSpace
expect_value Settings Flakes ""
prefix=""
for ch in 2 5 0 0; do
    xdotool type --delay 50 "$ch"
    prefix+=$ch
    expect_value Settings Flakes "$prefix"
done
flakes=$(grep 'dialog.write section=Settings key=Flakes' "$GLIMMERFALL_TRACE" |
    sed -E 's/.* value=(.*) ok=1$/\1/' | tr '\n' ' ')
[ "$flakes" == '2000 "" 2 25 250 2500 ' ] || fail "Flakes writes were: $flakes"

# --- Help shows its box over the dialog; closing it returns to the dialog.
click_twips $((1800 + 375)) $((5745 + 90 + 187))
dismiss_box 'Glimmerfall Help'
traced 'dialog.message title="Glimmerfall Help"' || fail "Help not traced"

# --- "Our website" hands the home page to the browser; the dialog stays open.
click_twips $((5175 + 600)) $((5745 + 90 + 187))
poll test -s "$work/opened" || fail "the browser was not started"
[ "$(cat "$work/opened")" == "http://$web_host" ] || fail "browser got '$(cat "$work/opened")'"
traced "address.opened url=http://$web_host ok=1" || fail "address not traced"
kill -0 "$pid" || fail "the dialog ended"

# --- The other tabs: "Picture 3" and the songs on both sides of the section change.
show_tab 1
click_twips $((105 + 555 + 105 + 300)) $((90 + 420 + 1821 + 120)) # chkBG(2)
expect_value Settings BG3 0
show_tab 2
click_twips $((105 + 2175 + 120 + 300)) $((90 + 465 + 2445 + 120)) # chkMidi(14), top 255 + 7 * 312
expect_value Music1 Music15 1
click_twips $((105 + 2175 + 120 + 300)) $((90 + 465 + 2760 + 120)) # chkMidi(15)
expect_value Music2 Music16 1
ini_value Music1 Music16 >/dev/null && fail "song 16 written to section Music1"

# --- "Stop sound after": typing stores nothing, however the edit field is left; only choosing
# an entry of the list does. The box is 1185 x 315 at 4665,4680; its arrow is at the right end.
combo_edit() { click_twips $((4665 + 300)) $((4680 + 157)); }
combo_arrow() { click_twips $((4665 + 1185 - 120)) $((4680 + 157)); }
retype() { combo_edit; xdotool key ctrl+a; xdotool type --delay 30 "$1"; }
no_sound_off_write() {
    sleep 0.3
    value_is Music1 SoundOff 0 || fail "$1 stored SoundOff=$(ini_value Music1 SoundOff)"
    traced 'key=SoundOff' && fail "$1 wrote SoundOff"
    return 0
}
retype 30
xdotool key Tab
no_sound_off_write "typing 30, then Tab,"
retype 20
click_twips $((105 + 165 + 135 + 300)) $((90 + 465 + 315 + 120)) # chkMidi(0): a click elsewhere
expect_value Music1 Music1 0
no_sound_off_write "typing 20, then a click elsewhere,"
retype 10
combo_arrow # the list opens: the field loses the focus to it
sleep 0.3
xdotool key Escape
no_sound_off_write "typing 10, then opening and closing the list,"
retype 45
combo_arrow
sleep 0.3
combo_arrow # a click on the arrow closes the open list
no_sound_off_write "typing 45, then opening the list and clicking its arrow,"
# Choosing from the open list: its first entry, three down, Enter.
combo_arrow
sleep 0.3
xdotool key Home Down Down Down Return
expect_value Music1 SoundOff 3
xdotool key Down # on the closed box, the entry after the one chosen
expect_value Music1 SoundOff 4
[ "$(grep -c 'key=SoundOff' "$GLIMMERFALL_TRACE")" -eq 2 ] || fail "SoundOff written more often"

# --- Nothing but the dialog ran: no display mode, no sound.
traced ' glimmerfall main.mode mode=configure ' || fail "not in configure mode"
others=$(grep -v -E ' glimmerfall (main\.mode|settings\.initialised|dialog\.write|dialog\.message|address\.opened) ' \
    "$GLIMMERFALL_TRACE" || true)
[ -z "$others" ] || fail "unexpected events: $others"
[ "$(grep -c 'settings.initialised' "$GLIMMERFALL_TRACE")" -eq 1 ] || fail "initialised again"

# --- OK ends the program.
close_dialog
traced ' glimmerfall end cause=mode-done' || fail "no end event"
expect_value Settings BG3 0

# --- Opened again, on what it stored: no second initialisation, and the list of "Stop sound
# after" starts at the stored entry, so Down chooses the one after it.
sed -i 's/^SoundOff=.*/SoundOff=45/' "$ini"
: >"$GLIMMERFALL_TRACE"
start_dialog
show_tab 2
combo_edit
xdotool key Down
expect_value Music1 SoundOff 60
xdotool key Up Up
expect_value Music1 SoundOff 30
traced 'settings.initialised' && fail "the dialog initialised an initialised store"
# Enter in the box's edit field is no choice (60, 45, 30 stay its only writes); it presses OK,
# the default button.
retype 15
xdotool key Return
key_ended_dialog Enter
expect_value Music1 SoundOff 30
[ "$(grep -c 'key=SoundOff' "$GLIMMERFALL_TRACE")" -eq 3 ] || fail "typing 15, then Enter, wrote SoundOff"

# --- Escape closes the dialog too: every change is already stored, there is nothing to cancel.
start_dialog
xdotool key Escape
key_ended_dialog Escape

# --- The saver's first start keeps what was set in the dialog before it.
saver_trace=$work/saver.trace
GLIMMERFALL_TRACE=$saver_trace "$program" /s >>"$work/stderr" 2>&1 &
pid=$!
for ((i = 0; i < 300; i++)); do grep -q 'saver.running' "$saver_trace" 2>/dev/null && break; sleep 0.1; done
grep -q 'saver.running flakes=2500 ' "$saver_trace" ||
    fail "the saver did not run with the dialog's 2500 flakes: $(grep saver.running "$saver_trace")"
grep -q 'settings\.' "$saver_trace" && fail "the saver initialised the store: $(grep settings. "$saver_trace")"
xdotool key a
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid" || fail "the saver ended with status $?"
pid=""
for kv in Settings/Flakes=2500 Settings/BG3=0 Music1/Music15=1 Music1/SoundOff=30 Music1/Music1=0; do
    key=${kv%%=*}
    expect_value "${key%/*}" "${key#*/}" "${kv#*=}"
done
echo "setup dialog: all checks passed"
