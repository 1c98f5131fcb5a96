#!/usr/bin/env bash
# The configuration dialog, "glimmerfall.scr /c", under Wine as a user meets it: the first-run
# values on an empty registry, clicks and typing through the X server at positions worked out from
# the dialog's twips, the keyboard (Tab, Ctrl+Tab, mnemonics, Enter, Escape), the "Stop sound
# after" box, the Help and About boxes, and the web-site button with a recording xdg-open. The
# registry is read with "wine reg query"; window_probe tells the focus and the controls' texts.
# With GLIMMERFALL_SCREENSHOTS=<folder> set, the three tabs are saved there as PNG files.
# Usage: setup_dialog_test.sh GLIMMERFALL_SCR WINEPREFIX WINDOW_PROBE WEB_HOST
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xvfb || exit 1
SCR=$1
PROBE=$3
web_host=$4
title='Glimmerfall Control Box*'
settings_key='HKCU\Software\VB and VBA Program Settings\GlimmerQ'

record_browser

# reg_value SECTION KEY: the stored text; fails when the value is absent.
reg_value() {
    local out
    out=$(wine reg query "$settings_key\\$1" /v "$2" 2>/dev/null) || return 1
    printf '%s\n' "${out//$'\r'/}" | sed -n "s/^    $2    REG_SZ    //p; s/^    $2    REG_SZ\$//p"
}
value_is() { [ "$(reg_value "$1" "$2")" == "$3" ]; }
# expect_value SECTION KEY VALUE: the registry holds it within 5 s.
expect_value() {
    local i
    for ((i = 0; i < 12; i++)); do
        value_is "$@" && return 0
        sleep 0.2
    done
    echo "  $1/$2 is '$(reg_value "$1" "$2")', expected '$3'"
    return 1
}
writes() { grep -c "dialog.write section=$1 key=$2 " "$WORK/$run.trace"; }

# open_dialog NAME [SWITCH]: starts the dialog and waits for its window; sets run, cx and cy
# (the client area's corner on the screen) and the window's frame.
open_dialog() {
    run=$1
    saver_start "$run" "${2:-/c}"
    read -r cx cy cw ch fx fy fw fh < <(probe client "$title") || return 1
}
click_twips() { xdotool mousemove $((cx + ($1 + 7) / 15)) $((cy + ($2 + 7) / 15)) click 1; }
# The middle of tab N's caption (0 Settings, 1 Backgound Pics, 2 Music).
show_tab() { click_twips $((105 + 7995 * (2 * $1 + 1) / 6)) $((90 + 165)); sleep 0.3; }
# focus_is CLASS X_TWIPS Y_TWIPS [TEXT]: the focused control's class, place and text.
focus_is() {
    local want="$1 $((($2 + 7) / 15)) $((($3 + 7) / 15)) ${4:-}" got i
    for ((i = 0; i < 10; i++)); do
        got=$(probe focus "$title")
        [ "$got" == "$want" ] && return 0
        sleep 0.2
    done
    echo "  the focus is on '$got', expected '$want'"
    return 1
}
# box_says TITLE TEXT: a message box with exactly this title shows a text that begins with this
# one (CR LF written as \r\n).
box_says() { probe texts "$1" | grep -qF "Static $2"; }
# dialog_shows LINE: a control of the dialog says this ("class text", as window_probe texts).
dialog_shows() { probe texts "$title" | grep -qxF "$1"; }
dialog_ended() { wait_gone "$SAVER_PID" 15 && grep -q 'end cause=mode-done' "$WORK/$run.trace"; }
# still_open: the dialog runs; a dialog that ended (or was ended from outside) ends the test
# rather than leaving every later check to wait for a window that cannot come.
still_open() {
    kill -0 "$SAVER_PID" 2>/dev/null && return 0
    echo "FAILED: the dialog ended unexpectedly"
    FAILED=$((FAILED + 1))
    summary
    for t in first again closed; do show_trace $t; done
    exit 1
}
shot() {
    [ -n "${GLIMMERFALL_SCREENSHOTS:-}" ] || return 0
    sleep 0.5
    import -window root -crop "${fw}x$fh+$fx+$fy" +repage "$GLIMMERFALL_SCREENSHOTS/$1"
}

echo "== first use: the registry is initialised first, and the dialog shows the first-run values"
settings_clear
open_dialog first /c:1234
check "the window opens with a client area of 547 x 418 pixels (${cw:-?} x ${ch:-?})" \
    [ "${cw:-0}" = 547 -a "${ch:-0}" = 418 ]
check "the registry was initialised" grep -q 'settings.initialised keys=56' "$WORK/first.trace"
check "the marker is stored" expect_value Settings SetReg 2
for kv in Settings/BG1=1 Settings/BG10=1 Settings/CkRotate=1 Settings/RotateBG=1 Settings/Wind=3 \
    Settings/Weight=5 Settings/Intense=6 Settings/Random=5 Settings/Flakes=2000 Music1/Music7=1 \
    Music1/Music8=0 Music2/Music30=0 Music1/SoundOff=0 System/ShowMsg=0 System/FontSize=20 \
    "System/Message=Merry Christmas" System/MouseSen=4 System/CountD=0 System/Calendar=0 \
    System/FontCD=14; do
    key=${kv%%=*}
    check "the registry holds $kv" expect_value "${key%/*}" "${key#*/}" "${kv#*=}"
done
init=$(grep -n 'settings.initialised' "$WORK/first.trace" | cut -d: -f1)
first_write=$(grep -n 'dialog.write' "$WORK/first.trace" | head -1 | cut -d: -f1)
check "the store was initialised before the dialog wrote" [ "${init:-9}" -lt "${first_write:-0}" ]
check "the dialog writes back what it shows, the marker and SoundOff excepted" \
    [ "$(grep -c 'dialog.write .* ok=1' "$WORK/first.trace")" = 54 ]
still_open
probe texts "$title" >"$WORK/texts"
for shown in "Edit 2000" "Edit 3" "Edit 5" "Edit 6" "Edit Merry Christmas" "Edit 20" "Edit 4" \
    "Edit 14" "ComboBox Never" "Button Rotate the Background Pictures" "Button Slient Night"; do
    check "the dialog shows '$shown'" grep -qxF "$shown" "$WORK/texts"
done
shot dialog-settings-wine.png

still_open
echo "== the keyboard: Tab, Shift+Tab and Ctrl+Tab"
# The focus starts on the wind bar: tab control 105,90 + frame 225,465 + bar 120,450.
check "the focus starts on the wind bar" focus_is ScrollBar 450 1005
xdotool key Tab
check "Tab moves it to the wind's echo box" focus_is Edit $((105 + 225 + 1545)) $((90 + 465 + 735)) 3
xdotool key shift+Tab
check "Shift+Tab moves it back" focus_is ScrollBar 450 1005
xdotool key ctrl+Tab
check "Ctrl+Tab shows the pictures, the focus on Picture 1" \
    focus_is Button $((105 + 555 + 105)) $((90 + 420 + 345)) "Picture 1"
shot dialog-pictures-wine.png
xdotool key ctrl+Tab
shot dialog-music-wine.png
check "Ctrl+Tab again shows the music, the focus on Winter" \
    focus_is Button $((105 + 165 + 135)) $((90 + 465 + 315)) "Winter"
xdotool key ctrl+shift+Tab ctrl+shift+Tab
check "Ctrl+Shift+Tab goes back to the settings" focus_is ScrollBar 450 1005
xdotool key Right
check "Right on the wind bar stores 4" expect_value Settings Wind 4
check "and its echo box shows it" dialog_shows "Edit 4"
xdotool key Tab Tab Tab Tab Home
check "Tab reaches the intensity bar and Home stores its minimum" expect_value Settings Intense 1
# With the bar at its minimum the thumb lies beside the left arrow; it is dragged to the right.
# The bar is at 465,2940 on the dialog (tab control + frame 225,465 + 135,2385), 240 high.
xdotool mousemove $((cx + (465 + 7) / 15 + 25)) $((cy + (2940 + 120) / 15)) mousedown 1
for step in 1 2 3 4 5 6; do
    xdotool mousemove_relative 20 0
    sleep 0.3
done
xdotool mouseup 1
dragged=$(tr -d '\r' <"$WORK/first.trace" | sed -n 's/.*dialog.write section=Settings key=Intense value=\([0-9]*\) ok=1$/\1/p' |
    tail -n +3 | tr '\n' ' ')
check "dragging the thumb stores each position on the way ($dragged)" \
    python3 -c "import sys; v = [int(x) for x in sys.argv[1:]]; sys.exit(not (len(v) >= 4 and v == sorted(set(v)) and v[0] > 1))" $dragged
last=${dragged% }
last=${last##* }
check "the registry holds the last one, $last" expect_value Settings Intense "$last"
check "and the echo box shows it" dialog_shows "Edit $last"

still_open
echo "== check boxes and text boxes"
# "Show Message" is at 4320,780 on the dialog (tab control + frame 4110,450 + 105,240).
click_twips $((4320 + 400)) $((780 + 120))
check "a click on Show Message stores 1" expect_value System ShowMsg 1
click_twips $((4320 + 400)) $((780 + 120))
check "a second click stores 0" expect_value System ShowMsg 0
# "Number of Snow Flakes" is 540 x 330 at 915,4695 (tab control + frame 225,465 + 585,4140).
click_twips $((915 + 270)) $((4695 + 165))
xdotool key ctrl+a BackSpace
check "emptying the flakes box stores the empty text" expect_value Settings Flakes ""
prefix=""
for ch in 2 5 0 0; do
    xdotool type --delay 50 "$ch"
    prefix+=$ch
    check "typing stores $prefix" expect_value Settings Flakes "$prefix"
done
flakes=$(tr -d '\r' <"$WORK/first.trace" | grep 'dialog.write section=Settings key=Flakes' |
    sed -E 's/.* value=(.*) ok=1$/\1/' | tr '\n' ' ')
check "the flakes were written as 2000, empty, 2, 25, 250, 2500 ($flakes)" \
    [ "$flakes" == '2000 "" 2 25 250 2500 ' ]

still_open
echo "== Help, About and the web site"
click_twips $((1800 + 375)) $((5745 + 90 + 187))
check "Help shows its box" probe client "Glimmerfall Help" >/dev/null
check "with its text" box_says "Glimmerfall Help" \
    "For techincal support go to $web_host/support.htm\\r\\nIf you can not find your answer there then contact us at:\\r\\n"
xdotool key Return
check "Enter closes it" probe gone "Glimmerfall Help"
check "and the dialog is still there" kill -0 "$SAVER_PID"
xdotool key alt+a
check "Alt+A shows the About box" probe client "Glimmerfall" >/dev/null
check "with its text" box_says Glimmerfall \
    'Glimmerfall v 1.15\r\n\r\nDeveloped by Quellon\r\n\r\n'
xdotool key Return
check "Enter closes it" probe gone "Glimmerfall"
check "both boxes were traced" [ "$(grep -c 'dialog.message' "$WORK/first.trace")" = 2 ]
click_twips $((5175 + 600)) $((5745 + 90 + 187))
check "the web site goes to the browser" wait_for "$WORK/opened" . 10
sleep 2
# Wine's browser launcher hands the address on in its canonical form, with a "/" for the path.
check "once, as the home page ($(tr '\n' ' ' <"$WORK/opened" 2>/dev/null))" \
    [ "$(cat "$WORK/opened" 2>/dev/null)" == "http://$web_host/" ]
check "which the program handed to the shell as it is" \
    grep -q "address.opened url=http://$web_host ok=1" "$WORK/first.trace"
check "the dialog stays open" kill -0 "$SAVER_PID"

still_open
echo "== the other tabs"
show_tab 1
click_twips $((105 + 555 + 105 + 300)) $((90 + 420 + 1821 + 120)) # chkBG(2)
check "unchecking Picture 3 stores BG3=0" expect_value Settings BG3 0
show_tab 2
click_twips $((105 + 2175 + 120 + 300)) $((90 + 465 + 2445 + 120)) # chkMidi(14)
check "Hark the Herald Angel stores Music1/Music15" expect_value Music1 Music15 1
click_twips $((105 + 2175 + 120 + 300)) $((90 + 465 + 2760 + 120)) # chkMidi(15)
check "Holy Night stores Music2/Music16" expect_value Music2 Music16 1
check "and nothing in Music1" bash -c "! wine reg query '$settings_key\\Music1' /v Music16 >/dev/null 2>&1"

still_open
echo "== Stop sound after: typing stores nothing, choosing from the list does"
# The box is 1185 x 315 at 4665,4680 on the dialog; its arrow is at the right end.
combo_edit() { click_twips $((4665 + 300)) $((4680 + 157)); }
combo_arrow() { click_twips $((4665 + 1185 - 120)) $((4680 + 157)); }
retype() { combo_edit; xdotool key ctrl+a; xdotool type --delay 30 "$1"; }
# no_sound_off_write [VALUE WRITES]: SoundOff still holds VALUE (0), written WRITES times (none).
no_sound_off_write() {
    sleep 0.5
    value_is Music1 SoundOff "${1:-0}" && [ "$(writes Music1 SoundOff)" = "${2:-0}" ]
}
retype 30
xdotool key Tab
check "typing 30, then Tab, stores nothing" no_sound_off_write
retype 20
click_twips $((105 + 165 + 135 + 300)) $((90 + 465 + 315 + 120)) # chkMidi(0): a click elsewhere
check "(the click elsewhere unchecks Winter)" expect_value Music1 Music1 0
check "typing 20, then a click elsewhere, stores nothing" no_sound_off_write
retype 10
combo_arrow
sleep 0.3
xdotool key Escape
check "typing 10, then opening and closing the list with Escape, stores nothing" no_sound_off_write
check "(Escape in the open list leaves the dialog open)" kill -0 "$SAVER_PID"
retype 45
combo_arrow
sleep 0.3
combo_arrow
check "typing 45, then opening the list and clicking its arrow, stores nothing" no_sound_off_write
# In the open list Up and Down move through it; Home and End stay with the edit field.
up_to_the_top="$(printf 'Up %.0s' $(seq 1 20))"
combo_arrow
sleep 0.3
xdotool key $up_to_the_top Down Down Down
check "moving through the open list stores nothing" no_sound_off_write
xdotool key Return
check "Enter on the fourth entry chooses it: 3" expect_value Music1 SoundOff 3
check "(Enter in the open list leaves the dialog open)" kill -0 "$SAVER_PID"
xdotool key Down
check "Down on the closed box chooses the next entry, 4" expect_value Music1 SoundOff 4
combo_arrow
sleep 0.3
xdotool key $up_to_the_top Return
check "choosing Never stores 0" expect_value Music1 SoundOff 0
retype 7
combo_arrow
sleep 0.3
read -r item_x item_y < <(probe item 13) # "120"
xdotool mousemove "${item_x:-0}" "${item_y:-0}" click 1
check "after typing 7, a click on the entry 120 of the open list stores 120" \
    expect_value Music1 SoundOff 120
combo_arrow
sleep 0.3
read -r item_x item_y < <(probe item 0) # "Never"
xdotool mousemove "${item_x:-0}" "${item_y:-0}" click 1
check "a click on Never stores 0" expect_value Music1 SoundOff 0
check "SoundOff was written five times" [ "$(writes Music1 SoundOff)" = 5 ]
retype 15
xdotool key Return
check "typing 15, then Enter, presses OK: the dialog ends" dialog_ended
check "and stores nothing" no_sound_off_write 0 5

echo "== opened again on what it stored; Escape closes it"
wine reg add "$settings_key\\Music1" /v SoundOff /t REG_SZ /d 45 /f >/dev/null 2>&1
open_dialog again
check "the dialog opens" [ -n "${cx:-}" ]
check "the stored 45 shows in the box" dialog_shows "ComboBox 45"
check "the dialog shows the stored flakes" dialog_shows "Edit 2500"
check "no second initialisation" bash -c "! grep -q settings.initialised '$WORK/again.trace'"
check "the load writes back 54 values" wait_for "$WORK/again.trace" 'key=FontCD value=14 ok=1' 10
check "never the marker nor SoundOff" \
    bash -c "! grep -Eq 'key=(SetReg|SoundOff) ' '$WORK/again.trace'"
xdotool key Escape
check "Escape closes the dialog" dialog_ended
for kv in Settings/Flakes=2500 "Settings/Intense=$last" Settings/BG3=0 Music1/Music15=1 Music2/Music16=1 \
    Music1/SoundOff=45 Music1/Music1=0 Settings/Wind=4; do
    key=${kv%%=*}
    check "what was set is kept: $kv" expect_value "${key%/*}" "${key#*/}" "${kv#*=}"
done

echo "== the close button ends the program too"
open_dialog closed
# Wine draws the frame itself: the close button is at the right end of its caption bar.
xdotool mousemove $((fx + fw - 12)) $((fy + (cy - fy) / 2 + 1)) click 1
check "a click on the close button ends the dialog" dialog_ended

summary || { for t in first again closed; do show_trace $t; done; exit 1; }
