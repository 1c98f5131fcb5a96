#!/usr/bin/env bash
# Takes the three screenshots of the configuration dialog in docs/ (dialog-settings.png,
# dialog-pictures.png, dialog-music.png): the dialog under a private Xvfb, on a store holding the
# saver's first-run defaults. Usage: scripts/dialog_screenshots.sh [PROGRAM] (default: the
# build's glimmerfall).
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/glimmerfall}
[ -x "$program" ] || { echo "build first: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
source tests/integration/xserver.sh
start_xvfb 1024x768x24

work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-shots.XXXXXX")
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_xservers
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Glimmerfall"
{
    echo "[Music1]"
    for n in $(seq 1 15); do echo "Music$n=$([ "$n" -le 7 ] && echo 1 || echo 0)"; done
    echo "SoundOff=0"
    echo "[Music2]"
    for n in $(seq 16 30); do echo "Music$n=0"; done
    echo "[Settings]"
    for n in $(seq 1 10); do echo "BG$n=1"; done
    printf '%s\n' CkRotate=1 Flakes=2000 Intense=6 Random=5 RotateBG=1 Weight=5 Wind=3 SetReg=2
    echo "[System]"
    printf '%s\n' Calendar=0 CountD=0 FontCD=14 FontSize=20 "Message=Merry Christmas" MouseSen=4 \
        ShowMsg=0
} >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"

"$program" /c &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Glimmerfall Control Box' | head -1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
mkdir -p docs
for tab in 0 1 2; do
    name=$(echo settings pictures music | cut -d' ' -f$((tab + 1)))
    # The tab captions share the tab control's width (7995 twips at 105,90) in one row.
    xdotool mousemove $((X + (105 + 7995 * (2 * tab + 1) / 6) / 15)) $((Y + (90 + 170) / 15)) click 1
    xdotool mousemove $((X + WIDTH + 20)) $((Y + HEIGHT + 20)) # no hover highlight in the shot
    sleep 0.5
    /usr/bin/import -window "$wid" "docs/dialog-$name.png"
    echo "docs/dialog-$name.png"
done
