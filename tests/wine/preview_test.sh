#!/usr/bin/env bash
# glimmerfall.scr /p under Wine: the preview inside a host window made by a small test program,
# covering its client area, following its size and ending with it; the command lines that show
# nothing end at once.
# Usage: preview_test.sh GLIMMERFALL_SCR WINEPREFIX PREVIEW_HOST
set -u
SCR=$1
here=$(cd "$(dirname "$0")" && pwd)
host_program=$3
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xvfb || exit 1

echo "== the preview inside its host"
report=$WORK/host.report
wine "$host_program" "$(winpath "$report")" >/dev/null 2>&1 &
host=$!
wait_for "$report" '^host' 60 || { echo "the host window did not start"; exit 1; }
read -r _ hwnd _ width height _ left top < <(grep '^host' "$report")
saver_start preview /p "$hwnd"
check "the preview is shown in window $hwnd" \
    wait_for "$WORK/preview.trace" "preview.shown host=$hwnd width=$width height=$height" 60
check "a child window titled \"Preview\" covers the host's client area ($width x $height)" \
    wait_for "$report" "^child \"Preview\" 0 0 $width $height visible=1" 10
# Wine gives a child window of another process's window no pixels of its own (the host process
# owns the window surface), so the picture cannot be seen on the screen here: the preview's own
# paint is what can be checked.
check "the preview paints its 153 x 115 picture" \
    wait_for "$WORK/preview.trace" 'preview.painted width=153 height=115' 10
touch "$report.grow"
check "the preview follows the host's new size" \
    wait_for "$report" '^child "Preview" 0 0 200 150 visible=1' 10
touch "$report.close"
check "the host ends" wait_gone "$host" 20
check "the preview ends with its host" wait_gone "$SAVER_PID" 20
check "it says so" grep -q 'preview.end' "$WORK/preview.trace"

echo "== command lines that show nothing"
for line in "/p" "/p 12345" "/x" "-s"; do
    # shellcheck disable=SC2086 # the command line's words are the arguments
    saver_start nothing $line
    check "'$line' ends at once" wait_gone "$SAVER_PID" 30
    check "'$line' ends by its mode" grep -q 'end cause=mode-done' "$WORK/nothing.trace"
    case $line in
    /p*) check "'$line' finds no host" grep -q preview.nohost "$WORK/nothing.trace" ;;
    esac
done
summary || { show_trace preview; exit 1; }
