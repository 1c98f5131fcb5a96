#!/usr/bin/env bash
# feedback.exe under Wine, with a recording xdg-open as the browser. Wine always reports a
# connection, so the online path runs as shipped; the offline path runs the same program with a
# stand-in wininet.dll answering "not connected" in the system folder, in place of Wine's own, for
# feedback.exe only (the program loads wininet from the system folder alone). With GLIMMERFALL_SCREENSHOTS=<folder> set, the offline window
# is saved there as feedback-wine.png.
# Usage: feedback_test.sh FEEDBACK_EXE WINEPREFIX WINDOW_PROBE OFFLINE_WININET_DLL WEB_HOST
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xvfb || exit 1
FEEDBACK=$1
PROBE=$3
address="http://$5/feedback.htm"
title='Tidelume Feedback'

record_browser
offline_wininet=$4

# start NAME PROGRAM [DLL OVERRIDES]: runs the program, tracing to $WORK/NAME.trace; sets pid.
start() {
    run=$1
    rm -f "$WORK/opened"
    GLIMMERFALL_TRACE=$(winpath "$WORK/$run.trace") WINEDLLOVERRIDES="$WINEDLLOVERRIDES${3:-}" \
        wine "$2" >>"$WORK/$run.out" 2>>"$WORK/$run.err" &
    pid=$!
}
start_offline() {
    # Wine's browser launcher, which the shell's open starts, keeps Wine's own library.
    start "$1" "$FEEDBACK"
    read -r cx cy cw ch fx fy fw fh < <(probe client "$title") || return 1
}
click_twips() { xdotool mousemove $((cx + ($1 + 7) / 15)) $((cy + ($2 + 7) / 15)) click 1; }
# box_says TITLE LINE: the message box titled TITLE has a control that says this.
box_says() { probe texts "$1" | grep -qxF "$2"; }
opened_once() { [ "$(cat "$WORK/opened" 2>/dev/null)" == "$address" ]; }
nothing_opened() { sleep 2; [ ! -e "$WORK/opened" ]; }
ended_by() { wait_gone "$pid" 15 && tr -d '\r' <"$WORK/$run.trace" | grep -q "feedback.end by=$1$"; }

echo "== online: the page opens at once"
start online "$FEEDBACK"
check "the program ends by itself" ended_by online
check "it found the machine connected" grep -q 'feedback.connection connected=1' "$WORK/online.trace"
check "the browser got the feedback page" wait_for "$WORK/opened" . 10
sleep 2
check "once ($(tr '\n' ' ' <"$WORK/opened" 2>/dev/null))" opened_once

echo "== offline: the question, then No"
system_library_stand_in feedback.exe wininet.dll "$offline_wininet"
start_offline offline-no
check "the window shows" [ -n "${cx:-}" ]
check "with a client area of 469 x 206 pixels (${cw:-?} x ${ch:-?})" \
    [ "${cw:-0}" = 469 -a "${ch:-0}" = 206 ]
check "the stand-in said offline" grep -q 'feedback.connection connected=0' "$WORK/offline-no.trace"
probe texts "$title" >"$WORK/texts"
for shown in "Static Status: Not Connected to the Internet" "Button Yes" "Button No" \
    "Static  Thank you for trying our screensaver.  May we please ask you to connect to the Internet and leave anonymous feedback as to why you have uninstalled the screensaver?"; do
    check "it shows '${shown:0:60}'" grep -qxF "$shown" "$WORK/texts"
done
if [ -n "${GLIMMERFALL_SCREENSHOTS:-}" ]; then
    sleep 0.5
    import -window root -crop "${fw}x$fh+$fx+$fy" +repage "$GLIMMERFALL_SCREENSHOTS/feedback-wine.png"
fi
click_twips $((2595 + 682)) $((2685 + 165)) # No
check "No ends the program" ended_by no
check "and opens nothing" nothing_opened

echo "== offline: Yes thanks the user, then opens the page"
start_offline offline-yes
click_twips $((2610 + 675)) $((2295 + 172)) # Yes
check "Yes shows the Thank You box" probe client "Thank You"
check "with its three sentences, two CRs between them and no LF" box_says 'Thank You' 'Static Thank you for your feedback.  It is much appreciated!\r\rYour browser window will open when you press OK.  Please use your ISP to connect to the Internet\r\rOnce you are connected, maximize the browser window and press the REFRESH or RELOAD button.'
check "nothing is opened while the box is up" nothing_opened
xdotool key Return
check "OK ends the program" ended_by yes
check "after opening the feedback page" wait_for "$WORK/opened" . 10
sleep 2
check "once ($(tr '\n' ' ' <"$WORK/opened" 2>/dev/null))" opened_once

echo "== offline: the close button"
start_offline offline-closed
xdotool mousemove $((fx + fw - 12)) $((fy + (cy - fy) / 2 + 1)) click 1
check "the close button ends the program" ended_by closed
check "and opens nothing" nothing_opened

summary || { for t in online offline-no offline-yes offline-closed; do show_trace $t; done; exit 1; }
