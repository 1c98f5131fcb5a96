#!/usr/bin/env bash
# Runs the saver and xsnow (Debian's desktop-snow program, a yardstick only) one after the other,
# each alone on a private 800 x 600 Xvfb, at the same flake counts, and prints a table of each
# program's CPU share of one core, the X server's, their sum, and the ratio xsnow / saver.
# Installs xsnow from Debian when it is missing.
#
# xsnow's -flakecountmax is only a ceiling: at its default intensity (-snowflakes 100) it showed a
# few dozen flakes. Its own menu ("snow" tab, "# Flakes") showed 34 flakes at the default intensity
# and about 2,300 to 2,400 with -flakecountmax 2000 -snowflakes 20000, so each run asks for ten
# times the count as its intensity. The count is checked in every run: a screenshot at the end of
# the measured interval, and ImageMagick counts the separate flakes on it (flakes that touch count
# as one, so the figure is a lower bound at high counts); the table prints it.
# Usage: bench/compare_xsnow.sh [path/to/glimmerfall] [seconds] [flake counts...]
# (by default build-rel/glimmerfall, 20 s, and 2000 10000 32000 flakes)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
saver=$(realpath "${1:-$here/../build-rel/glimmerfall}")
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(2000 10000 32000)
xsnow=/usr/games/xsnow
if [ ! -x "$xsnow" ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xsnow \
        >/dev/null
fi
source "$here/../tests/integration/xserver.sh"
source "$here/lib.sh"

# xsnow on a fresh server of its own: the snow only (no trees, Santa, birds, stars, moon, aurora
# or meteors), no menu, no configuration file, with an intensity that reaches the count (above).
# Prints its share, the X server's and the flakes seen on a screenshot taken at the end.
measure_xsnow() {
    XSERVER_WORK=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-x.XXXXXX") # each run a server of its own
    local flakes=$1 pid
    start_xvfb 800x600x24
    local home
    home=$(mktemp -d)
    HOME=$home "$xsnow" -defaults -noconfig -nomenu -flakecountmax "$flakes" \
        -snowflakes $((10 * flakes)) -notrees -nosanta -showbirds 0 -stars 0 -moon 0 -halo 0 \
        -aurora 0 -nometeors >/dev/null 2>&1 &
    pid=$!
    sleep 8 # past its start, until the count holds (a flake falls the screen in a few seconds)
    cpu_shares "$seconds" "$pid" "${XSERVER_PIDS[0]}"
    flakes_seen "$home/shot.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    stop_xservers
    rm -rf "$home"
}

# flakes_seen PNG: takes a screenshot of the display into PNG and prints how many separate flakes
# it shows: bright spots under 400 pixels (the fallen snow at the bottom is one large area).
flakes_seen() {
    /usr/bin/import -window root "$1"
    /usr/bin/convert "$1" -threshold 50% -define connected-components:verbose=true \
        -connected-components 8 null: | awk 'NR > 1 && $4 + 0 < 400 && $NF != "srgb(0,0,0)" { n++ }
            END { print n + 0 }'
}

# The saver's figures from measure_saver.sh, its own share and the X server's.
measure_saver() {
    FLAKES=$1 "$here/measure_saver.sh" "$saver" "$seconds" |
        sed -n 's/^cpu share of one core\(, X server\)\{0,1\}: \([0-9.]*\)%$/\2/p'
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
rows=()
for n in "${counts[@]}"; do
    mapfile -t ours < <(measure_saver "$n")
    mapfile -t theirs < <(measure_xsnow "$n")
    rows+=("$n ${ours[0]} ${ours[1]} ${theirs[0]} ${theirs[1]} ${theirs[2]}")
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${rows[@]}" | awk -v s="$seconds" 'BEGIN {
        printf "CPU share of one core, %s s each, 800 x 600 Xvfb\n", s
        printf "| flakes | glimmerfall | its X server | glimmerfall in all | xsnow | its X server | xsnow in all | xsnow / glimmerfall | xsnow flakes seen |\n"
        printf "|---|---|---|---|---|---|---|---|---|\n"
    }
    {
        ours = $2 + $3; theirs = $4 + $5; ratio = 0
        if (ours > 0)
            ratio = theirs / ours
        printf "| %d | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.1f | %d |\n",
               $1, $2, $3, ours, $4, $5, theirs, ratio, $6
    }'
