#!/usr/bin/env bash
# The configuration dialog as a user meets it: "/c" on an empty store under a private X server,
# clicks and typing through xdotool at positions worked out from the dialog's twips, the Help box,
# the web-site button with a recording browser, and OK.
# Usage: setup_dialog.sh PROGRAM WEB_HOST
set -euo pipefail
program=$1
web_host=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
start_xvfb 1024x768x24

work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-dialog.XXXXXX")
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_xservers
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$work/config GLIMMERFALL_TRACE=$work/trace BROWSER=$work/browser
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$work" >"$BROWSER"
chmod +x "$BROWSER"
ini=$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini

fail() {
    echo "FAIL: $*" >&2
    [ -f "$ini" ] && { echo "--- $ini" >&2; cat "$ini" >&2; }
    [ -f "$GLIMMERFALL_TRACE" ] && { echo "--- trace" >&2; cat "$GLIMMERFALL_TRACE" >&2; }
    [ -s "$work/stderr" ] && { echo "--- stderr" >&2; tail -40 "$work/stderr" >&2; }
    exit 1
}

# The value of a key in the INI file; fails when the key is absent.
ini_value() {
    awk -v sec="[$1]" -v key="$2" '
        $0 == sec { insec = 1; next }
        /^\[/ { insec = 0 }
        insec && index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1 }
        END { exit !found }' "$ini"
}

# Waits up to 5 s for a command to succeed.
wait_for() {
    local i
    for ((i = 0; i < 100; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
value_is() { [ "$(ini_value "$1" "$2" 2>/dev/null)" == "$3" ]; }
expect_value() { wait_for value_is "$1" "$2" "$3" || fail "$1/$2 is '$(ini_value "$1" "$2" 2>/dev/null)', expected '$3'"; }

# Clicks at a point given in twips from the dialog's client origin (15 twips = 1 pixel).
click_twips() {
    xdotool mousemove $((win_x + ($1 + 7) / 15)) $((win_y + ($2 + 7) / 15)) click 1
}

"$program" /c 2>"$work/stderr" &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Glimmerfall Control Box' | head -1) ||
    fail "no dialog window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
win_x=$X win_y=$Y
[ "$WIDTH" -eq 547 ] && [ "$HEIGHT" -eq 418 ] || fail "client area ${WIDTH}x$HEIGHT, expected 547x418"

# --- The load stored every key it read, each with the dialog's default.
for n in $(seq 1 10); do expect_value Settings "BG$n" 1; done
for k in CkRotate RotateBG Wind Weight Intense Random Flakes; do expect_value Settings "$k" 1; done
for n in $(seq 1 15); do expect_value Music1 "Music$n" 1; done
for n in $(seq 16 30); do expect_value Music2 "Music$n" 1; done
for k in ShowMsg FontSize Message CountD Calendar FontCD; do expect_value System "$k" 1; done
expect_value System MouseSen 2 # the default 1 lies below the bar's minimum
ini_value Music1 SoundOff >/dev/null && fail "the load wrote SoundOff"
ini_value Settings SetReg >/dev/null && fail "the dialog wrote SetReg"
[ "$(grep -c '=' "$ini")" -eq 54 ] || fail "expected 54 keys"

# --- A click on "Show Message" flips its key at once, and back.
# Its box is at 4320,780 on the dialog (tab control 105,90 + frame 4110,450 + 105,240).
click_twips $((4320 + 400)) $((780 + 120))
expect_value System ShowMsg 0
click_twips $((4320 + 400)) $((780 + 120))
expect_value System ShowMsg 1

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
flakes=$(grep 'dialog.write section=Settings key=Flakes' "$GLIMMERFALL_TRACE" | sed 's/.*value=//' |
    tr '\n' ' ')
[ "$flakes" == '1 "" 2 25 250 2500 ' ] || fail "Flakes writes were: $flakes"

# --- Help shows its box over the dialog; closing it returns to the dialog.
click_twips $((1800 + 375)) $((5745 + 90 + 187))
box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Glimmerfall Help$' | head -1) ||
    fail "no Help box"
grep -q 'dialog.message title="Glimmerfall Help"' "$GLIMMERFALL_TRACE" || fail "Help not traced"
xdotool windowfocus --sync "$box" key Return
wait_for bash -c "! xdotool search --onlyvisible --name '^Glimmerfall Help\$' >/dev/null" ||
    fail "Help box stays open"

# --- "Our website" hands the home page to the browser; the dialog stays open.
click_twips $((5175 + 600)) $((5745 + 90 + 187))
wait_for test -s "$work/opened" || fail "the browser was not started"
[ "$(cat "$work/opened")" == "http://$web_host" ] || fail "browser got '$(cat "$work/opened")'"
grep -q "address.opened url=http://$web_host ok=1" "$GLIMMERFALL_TRACE" || fail "address not traced"
kill -0 "$pid" || fail "the dialog ended"

# --- The other tabs: "Picture 3" and the songs on both sides of the section change.
tab_centre() { echo $((105 + 7995 * (2 * $1 + 1) / 6)); }
click_twips "$(tab_centre 1)" $((90 + 170))
click_twips $((105 + 555 + 105 + 300)) $((90 + 420 + 1821 + 120)) # chkBG(2)
expect_value Settings BG3 0
click_twips "$(tab_centre 2)" $((90 + 170))
click_twips $((105 + 2175 + 120 + 300)) $((90 + 465 + 2445 + 120)) # chkMidi(14), top 255 + 7 * 312
expect_value Music1 Music15 0
click_twips $((105 + 2175 + 120 + 300)) $((90 + 465 + 2760 + 120)) # chkMidi(15)
expect_value Music2 Music16 0
ini_value Music1 Music16 >/dev/null && fail "song 16 written to section Music1"

# --- Nothing but the dialog ran: no settings initialisation, no display mode, no sound.
grep -q ' glimmerfall main.mode mode=configure ' "$GLIMMERFALL_TRACE" || fail "not in configure mode"
others=$(grep -v -E ' glimmerfall (main\.mode|dialog\.write|dialog\.message|address\.opened) ' \
    "$GLIMMERFALL_TRACE" || true)
[ -z "$others" ] || fail "unexpected events: $others"

# --- OK ends the program.
click_twips $((7335 + 382)) $((5745 + 90 + 187))
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "OK did not end the program"
wait "$pid" || fail "the program ended with status $?"
pid=""
grep -q ' glimmerfall end cause=mode-done' "$GLIMMERFALL_TRACE" || fail "no end event"
expect_value Settings BG3 0
echo "setup dialog: all checks passed"
