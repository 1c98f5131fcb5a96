#!/usr/bin/env bash
# The saver at a device pixel ratio of 2: its images are in device pixels, so the built-in
# 800 x 600 picture fills an 800 x 600 screen pixel for pixel and each flake is one pixel.
# Usage: hidpi_test.sh <glimmerfall> <start picture>
set -uo pipefail
saver=$1 picture=$2
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/xserver.sh"
start_xvfb 800x600x24 || exit 1
work=$XSERVER_WORK
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run GLIMMERFALL_DATA_DIR=$work/nodata
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
trace=$work/trace

QT_SCALE_FACTOR=2 GLIMMERFALL_TRACE=$trace "$saver" /s >"$work/saver.log" 2>&1 &
pid=$!
check "the saver runs" wait_for "$trace" 'saver.running'
check "its window has 800 x 600 device pixels" grep -q 'saver.placed width=800 height=600' "$trace"
sleep 1
/usr/bin/import -window root "$work/shot.png"
# "differing flakes_with_a_differing_neighbour": pixels that differ from the picture (the flakes),
# and how many of them touch another such pixel to their right or below. A picture scaled from
# 400 x 300 would differ almost everywhere; flakes of 2 x 2 pixels would all touch.
read -r differing touching < <(
    /usr/bin/convert "$work/shot.png" -depth 8 rgb:"$work/shot.rgb"
    /usr/bin/convert "$picture" -depth 8 rgb:"$work/picture.rgb"
    python3 - "$work/shot.rgb" "$work/picture.rgb" <<'PY'
import sys
a, b = (open(p, 'rb').read() for p in sys.argv[1:3])
w, h = 800, 600
diff = {i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]}
touch = sum(1 for p in diff if (p % w < w - 1 and p + 1 in diff) or p + w in diff)
print(len(diff), touch)
PY
)
echo "pixels that differ from the picture: $differing, touching another: $touching"
check "the picture lies pixel for pixel (fewer than 1% of the pixels differ)" \
    test "$differing" -gt 0 -a "$differing" -lt 4800
check "flakes are single pixels (fewer than a quarter touch another)" \
    [ $((touching * 4)) -lt "$differing" ]
xdotool key a
check "a key ends it" wait_gone "$pid"
summary
