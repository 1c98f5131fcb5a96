#!/usr/bin/env bash
# The Windows programs at 144 dots per inch (Wine's LogPixels, 150 %), in a copy of the run's
# prefix: the configuration dialog's layout at 96, 120, 168 and 192 dpi as well; the
# configuration dialog and the feedback window laid out at 150 % (client sizes, and
# window_probe's layout check of every control: inside its parent, apart from its siblings but
# where the table lays one over another, its caption fitting in its own font, that font scaled),
# and the full-screen saver's pixels unscaled: its window covers the 800 x 600 mode, the built-in
# picture lies pixel for pixel with single-pixel flakes, and the overlays are the very pixels of a
# run at 96 dpi. With GLIMMERFALL_SCREENSHOTS=<folder> set, the dialog is saved there as
# dialog-144dpi-wine.png.
# Usage: hidpi_test.sh GLIMMERFALL_SCR WINEPREFIX WINDOW_PROBE FEEDBACK_EXE OFFLINE_WININET_DLL
#        START_BMP
set -u
SCR=$1
here=$(cd "$(dirname "$0")" && pwd)
PROBE=$3
start_picture=$6
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xorg || exit 1
prefix96=$WINEPREFIX
GLIMMERFALL_DATA_DIR=$(winpath "$WORK/nodata") # the built-in picture, no songs
export GLIMMERFALL_DATA_DIR
mkdir -p "$WORK/nodata"

# The prefix at another DPI: the user's setting and the one of the hardware profile, as the
# display settings would write them. A copy, so that no other test ever sees it; its LogPixels
# changes between the runs.
cp -a "$prefix96" "$WORK/prefix144"
wine_env "$WORK/prefix144"
set_dpi() { # set_dpi DPI
    local key
    for key in 'HKCU\Control Panel\Desktop' \
        'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    done
    wineserver_stop "$WINEPREFIX" # read again by the next program's start
}
title='Glimmerfall Control Box*'
settings_clear
layout_check() { # layout_check NAME TITLE setup|feedback: window_probe's layout lines, CR-less
    local try
    for try in 1 2 3; do
        wine "$PROBE" layout "$2" "$3" 2>"$WORK/$1.probe.err" | tr -d '\r' >"$WORK/$1.layout"
        grep -q '^dpi ' "$WORK/$1.layout" && break
        echo "  window_probe said nothing (try $try):"
        sed 's/^/    /' "$WORK/$1.probe.err" | grep -v 'ALSA' | head -n 5
        sleep 1
    done
    grep -v '^ink ' "$WORK/$1.layout" | sed -n '2,$s/^/  /p'
}
# The probe measures in the table's font where the control's own cannot be read from another
# process (Wine); the screen then shows whether the labels were drawn in fonts of that size: the
# ink of each visible single-line label spans the width its text needs there.
ink_widths() { # ink_widths NAME: "name ink_width text_width" per label, from $WORK/NAME.png
    grep '^ink ' "$WORK/$1.layout" | while read -r _ name x y w h need; do
        /usr/bin/convert "$WORK/$1.png" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- |
            python3 -c '
import sys
w = int(sys.argv[1])
px = sys.stdin.buffer.read()
xs = [i // 3 % w for i in range(0, len(px), 3) if max(px[i:i + 3]) < 100]
print(sys.argv[2], max(xs) - min(xs) + 1 if xs else 0, sys.argv[3])' "$w" "$name" "$need"
    done
}
# layout_clean NAME CONTROLS [DPI]: the check saw that many controls at the DPI (144 unless
# told) and found no fault.
layout_clean() {
    grep -q "^dpi ${3:-144} controls $2 " "$WORK/$1.layout" &&
        [ "$(grep -vc '^ink ' "$WORK/$1.layout")" = 1 ]
}

# The usual scales but 150 %, each in the same prefix, on a screen that holds the dialog at 200 %
# (1094 x 836): its client area is the table's 8205 x 6270 twips at the DPI, and the layout check
# finds no fault (at fractional scales a size rounded on its own, or a caption measured in the
# larger font, would put a control over its neighbour or past its container).
echo "== the dialog at 96, 120, 168 and 192 dpi"
display=$DISPLAY
saved_trap=$(trap -p EXIT)
start_xvfb 1600x1200x24 || exit 1
eval "$saved_trap"
for scale in "96 547x418" "120 684x522" "168 957x732" "192 1094x836"; do
    read -r dpi size <<<"$scale"
    set_dpi "$dpi"
    saver_start "dialog$dpi" /c
    read -r cx cy cw ch fx fy fw fh < <(probe client "$title")
    check "at $dpi dpi its client area is $size (${cw:-?} x ${ch:-?})" [ "${cw:-0}x${ch:-0}" = "$size" ]
    sleep 1
    layout_check "dialog$dpi" "$title" setup
    check "at $dpi dpi every control lies in its parent, apart from its siblings, with its caption \
fitting ($(head -n 1 "$WORK/dialog$dpi.layout"))" layout_clean "dialog$dpi" '[0-9]*' "$dpi"
    xdotool key Escape
    check "Escape ends it" wait_gone "$SAVER_PID" 20
done
wineserver_stop "$WINEPREFIX"
export DISPLAY=$display

echo "== the dialog at 144 dpi"
set_dpi 144
check "LogPixels is 144" bash -c "wine reg query 'HKCU\\Control Panel\\Desktop' /v LogPixels | grep -q 0x90"
saver_start dialog /c
read -r cx cy cw ch fx fy fw fh < <(probe client "$title")
check "the dialog shows" [ -n "${cx:-}" ]
check "its client area is 820 x 627, 150 % of 547 x 418 (${cw:-?} x ${ch:-?})" \
    [ "${cw:-0}x${ch:-0}" = 820x627 ]
sleep 1
layout_check dialog "$title" setup
check "every control lies in its parent, apart from its siblings, with its caption fitting in \
its font at 144 dpi ($(head -n 1 "$WORK/dialog.layout"))" \
    layout_clean dialog '[0-9]*'
import -window root -crop "${fw}x${fh}+${fx}+${fy}" +repage "$WORK/dialog.png"
# The probe's screen rectangles are the screen's; the shot starts at the window's corner.
sed -i "s/^ink \([^ ]*\) \([0-9-]*\) \([0-9-]*\)/echo ink \1 \$((\2 - $fx)) \$((\3 - $fy))/e" \
    "$WORK/dialog.layout"
ink_widths dialog >"$WORK/dialog.ink"
check "the labels of the Settings tab are drawn in fonts of 144 dpi ($(tr '\n' ' ' <"$WORK/dialog.ink"))" \
    awk 'BEGIN { n = 0 } { n++; if ($2 < 0.85 * $3 || $2 > $3 + 2) bad = 1 }
         END { exit bad || n < 8 }' "$WORK/dialog.ink"
[ -n "${GLIMMERFALL_SCREENSHOTS:-}" ] && cp "$WORK/dialog.png" "$GLIMMERFALL_SCREENSHOTS/dialog-144dpi-wine.png"
xdotool key Escape
check "Escape ends it" wait_gone "$SAVER_PID" 20

echo "== the feedback window at 144 dpi"
system_library_stand_in feedback.exe wininet.dll "$5"
wine "$4" >"$WORK/feedback.out" 2>&1 &
feedback=$!
read -r cx cy cw ch _ < <(probe client 'Tidelume Feedback')
check "its client area is 704 x 309, 150 % of 469 x 206 (${cw:-?} x ${ch:-?})" \
    [ "${cw:-0}x${ch:-0}" = 704x309 ]
layout_check feedback 'Tidelume Feedback' feedback
check "every control lies in the form, apart from the others, with its caption fitting \
($(head -n 1 "$WORK/feedback.layout"))" \
    layout_clean feedback 5
wineserver_stop "$WINEPREFIX" # ends it, offline and unanswered
wait "$feedback" 2>/dev/null

# run_saver NAME: the full-screen saver until it shows, a screenshot $WORK/NAME.png of it, then a
# key to end it.
run_saver() {
    saver_start "$1" /s
    check "the saver runs ($1)" wait_for "$WORK/$1.trace" 'saver\.running' 60 ||
        grep -v '^ALSA\|^$' "$WORK/$1.err" | tail -n 5 | sed 's/^/  /'
    wait_for "$WORK/$1.trace" 'saver\.flag running=1' 10
    sleep 1.5
    import -window root "$WORK/$1.png"
    xdotool key a
    check "a key ends it ($1)" wait_gone "$SAVER_PID" 20
}
# differ A.png B.png: "differing touching": the pixels that differ between the two pictures, and
# how many of them touch another such pixel to their right or below. A scaled picture or text
# would differ almost everywhere; flakes of 2 x 2 pixels would all touch.
differ() {
    /usr/bin/convert "$1" -depth 8 rgb:"$WORK/a.rgb"
    /usr/bin/convert "$2" -depth 8 rgb:"$WORK/b.rgb"
    python3 - "$WORK/a.rgb" "$WORK/b.rgb" <<'PY'
import sys
a, b = (open(p, 'rb').read() for p in sys.argv[1:3])
if len(a) != len(b):
    print(800 * 600, 800 * 600)
    sys.exit()
w = 800
diff = {i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]}
print(len(diff), sum(1 for p in diff if (p % w < w - 1 and p + 1 in diff) or p + w in diff))
PY
}

echo "== the saver at 144 dpi: the picture and the flakes in device pixels"
{
    initialised_settings 0
} | settings_import
run_saver picture
check "its window covers the 800 x 600 mode" \
    grep -q 'saver.placed width=800 height=600' "$WORK/picture.trace"
check "the screen is 800 x 600" [ "$(identify -format '%wx%h' "$WORK/picture.png")" = 800x600 ]
read -r differing touching < <(differ "$WORK/picture.png" "$start_picture")
check "the picture lies pixel for pixel ($differing pixels differ, fewer than 1%)" \
    [ "$differing" -gt 0 -a "$differing" -lt 4800 ]
check "flakes are single pixels ($touching of them touch another, fewer than a quarter)" \
    [ $((touching * 4)) -lt "$differing" ]

echo "== the overlays at 144 dpi are the pixels of a run at 96 dpi"
overlays() {
    initialised_settings 0
    printf '%s\n' "[Settings]" "Flakes=100" "[System]" "ShowMsg=1" "Message=Merry Christmas" \
        "FontSize=20" "CountD=1" "FontCD=14"
}
overlays | settings_import
run_saver overlays144
wineserver_stop "$WINEPREFIX"
wine_env "$prefix96"
overlays | settings_import
run_saver overlays96
wineserver_stop "$prefix96"
wine_env "$WORK/prefix144" # the trap ends this prefix's programs
read -r yellow _ < <(count_yellow "$WORK/overlays144.png" 800x600+0+0)
check "the overlays show ($yellow yellow pixels)" [ "$yellow" -gt 500 ]
read -r differing touching < <(differ "$WORK/overlays144.png" "$WORK/overlays96.png")
check "the two runs differ in their 100 flakes only ($differing pixels, $touching touching)" \
    [ "$differing" -le 400 -a $((touching * 4)) -lt $((differing + 4)) ]
summary || { for t in picture overlays144 overlays96; do show_trace "$t"; done; exit 1; }
