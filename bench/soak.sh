#!/usr/bin/env bash
# The long run: the full-screen saver for an hour (or as long as asked) with a scene change every
# minute, songs played into FluidSynth's file output, the clock overlay on, and the keys Up, Down,
# N, Q and S pressed every few seconds. Every minute it records the saver's resident memory, open
# descriptors, threads and CPU share; at the end it judges them, the trace and the saver's end.
# Usage: bench/soak.sh [path/to/glimmerfall] [minutes] [output folder]
# Environment: SOAK_KEY_SECONDS (default 4) between keys, SOAK_SAMPLE_SECONDS (default 60) between
# samples, SOAK_SETTLE_SAMPLES (default 5) samples before the memory level is taken.
# Runs under the dummy Xorg server when it can start (as root: a real display switch), otherwise
# under Xvfb with an 800x600 mode added. Use a Release build.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
saver=$(realpath "${1:-$here/../build-rel/glimmerfall}")
minutes=${2:-60}
out=$(realpath -m "${3:-$here/../build-rel/soak}")
key_seconds=${SOAK_KEY_SECONDS:-4}
sample_seconds=${SOAK_SAMPLE_SECONDS:-60}
settle=${SOAK_SETTLE_SAMPLES:-5}
source "$here/../tests/integration/xserver.sh"
source "$here/../tests/integration/lib.sh"

mkdir -p "$out"
rm -f "$out"/samples.tsv "$out"/trace "$out"/saver.log "$out"/sound.wav
work=$(mktemp -d)
keys_pid=""
cleanup() {
    [ -n "$keys_pid" ] && kill "$keys_pid" 2>/dev/null
    [ -n "${parent:-}" ] && kill -KILL "$parent" 2>/dev/null
    stop_xservers
    rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" -eq 0 ] && start_xorg_dummy 2>/dev/null; then
    server=xorg-dummy
else
    start_xvfb 1024x768x24 && add_xvfb_800x600 >/dev/null || exit 1
    server=xvfb
fi
before=$(xrandr_screen)

saver_environment "$work" "$here/../data"
export GLIMMERFALL_AUDIO_FILE=$out/sound.wav GLIMMERFALL_TRACE=$out/trace
{
    initialised_settings 0 | sed -e 's/^CkRotate=.*/CkRotate=1\nRotateBG=1/' \
        -e 's/^Calendar=.*/Calendar=1/'
    # Every song the data folder holds is in the playlist; a missing one would be a failure to
    # trace, not a fault of the run.
    for n in $(seq 1 30); do
        [ "$n" -eq 16 ] && echo "[Music2]"
        echo "Music$n=$([ -f "$here/../data/Music/midi$n.mid" ] && echo 1 || echo 0)"
    done
} >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"

"$saver" /s >"$out/saver.log" 2>&1 &
parent=$!
if ! wait_for "$out/trace" 'saver.running' 30 || ! wait_for "$out/trace" 'song.started' 15; then
    echo "the saver did not start; its log:" >&2
    cat "$out/saver.log" >&2
    exit 1
fi
# A saver that switches the display runs as the child of a small supervising parent: the child is
# the one measured.
pid=$(pgrep -P "$parent" | head -n 1)
[ -n "$pid" ] || pid=$parent
echo "server $server, saver $pid (parent $parent), $minutes minutes, samples in $out/samples.tsv"

# Up and Down keep the flake count between two levels; N skips a song, Q silences the music and
# the S that follows reads the song flags again and plays.
(
    sequence=(Up n Down s Up q Down s)
    i=0
    while :; do
        sleep "$key_seconds"
        xdotool key "${sequence[i % ${#sequence[@]}]}"
        i=$((i + 1))
    done
) &
keys_pid=$!

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
printf 'minute\trss_kb\tfds\tthreads\tcpu_percent\tparent_rss_kb\tparent_fds\n' >"$out/samples.tsv"
last_cpu=$(cpu "$pid")
last_ns=$(date +%s%N)
samples=$((minutes * 60 / sample_seconds))
for ((s = 1; s <= samples; s++)); do
    sleep "$sample_seconds"
    kill -0 "$pid" 2>/dev/null || { echo "the saver ended early" >&2; break; }
    now_cpu=$(cpu "$pid")
    now_ns=$(date +%s%N)
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(awk -v s="$s" -v p="$sample_seconds" 'BEGIN {printf "%.2f", s * p / 60}')" \
        "$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")" "$(find "/proc/$pid/fd" -mindepth 1 | wc -l)" \
        "$(awk '/Threads/ {print $2}' "/proc/$pid/status")" \
        "$(awk -v c=$((now_cpu - last_cpu)) -v t="$ticks" -v ns=$((now_ns - last_ns)) \
            'BEGIN {printf "%.2f", 100 * c / t / (ns / 1e9)}')" \
        "$(awk '/VmRSS/ {print $2}' "/proc/$parent/status")" "$(find "/proc/$parent/fd" -mindepth 1 | wc -l)" \
        >>"$out/samples.tsv"
    last_cpu=$now_cpu
    last_ns=$now_ns
done
kill "$keys_pid" 2>/dev/null
wait "$keys_pid" 2>/dev/null
keys_pid=""
sleep 1

# The end: a key that is not one of the saver's own.
xdotool key x
wait_gone "$parent" 10 || kill -KILL "$parent"
wait "$parent"
status=$?
parent=""
after=$(xrandr_screen)

echo
column -t "$out/samples.tsv"
echo
check "the saver ran all $samples samples" test "$(($(wc -l <"$out/samples.tsv") - 1))" -eq "$samples"
# Levels after the settling samples, against the level at the last settling sample.
judge() { # judge COLUMN NAME ALLOWED_GROWTH
    awk -v c="$1" -v n="$2" -v allowed="$3" -v settle="$settle" -F'\t' '
        NR == settle + 1 { base = $c }
        NR > settle + 1 { if ($c - base > worst) worst = $c - base; if (base - $c > low) low = base - $c }
        END {
            printf "%s: level %s after %d samples, at most %+d above it, %d below it\n", n, base, settle, worst, low
            exit !(worst <= allowed && low <= allowed)
        }' "$out/samples.tsv"
}
check "resident memory within 2 MB of its settled level" judge 2 "resident memory (kB)" 2048
check "open descriptors do not grow" judge 3 "descriptors" 0
check "threads do not grow" judge 4 "threads" 0
awk -F'\t' 'NR > 1 { s += $5; n++; if ($5 > m) m = $5 } END { printf "cpu share: mean %.2f%%, highest %.2f%%\n", s / n, m }' \
    "$out/samples.tsv"
# Every event the run may show; anything else is a fault worth a look.
expected='main.mode|display.catalogue|display.chosen|display.switch|display.restore|display.guard|saver.load|saver.flag|saver.placed|saver.grab|saver.keyboard|saver.running|saver.end|settings.kept|scene.loaded|snow.restart|sound.ready|song.started|song.stopped|overlay.text|mouse.armed|input.first_move|end'
unexpected=$(awk '{print $3}' "$out/trace" | grep -Evx "$expected" | sort | uniq -c)
check "nothing unexpected in the trace${unexpected:+: $unexpected}" test -z "$unexpected"
scenes=$(grep -c 'scene.loaded' "$out/trace")
songs=$(grep -c 'song.started' "$out/trace")
echo "scenes loaded: $scenes, songs started: $songs, snow restarts: $(grep -c 'snow.restart' "$out/trace")"
check "a scene change every minute ($scenes)" test "$scenes" -ge "$minutes"
check "the sound file grew with the run ($(stat -c %s "$out/sound.wav") bytes)" \
    test "$(stat -c %s "$out/sound.wav")" -gt $((minutes * 60 * 44100 * 4 / 2))
check "the end: a key, traced once" test "$(grep -c 'saver.end cause=key' "$out/trace")" -eq 1
check "the end: status $status" test "$status" -eq 0
check "the end: the display as before ($before, now $after)" test "$before" = "$after"
faults=$(grep -Ec 'ERROR: AddressSanitizer|runtime error:|Segmentation fault|Aborted' "$out/saver.log")
check "no fault in the saver's output ($faults)" test "$faults" -eq 0
rm -f "$out/sound.wav" # hundreds of megabytes by now
if command -v gnuplot >/dev/null; then
    gnuplot <<EOF
set terminal pngcairo size 720,360 font ",9"
set output "$out/soak.png"
set xlabel "minutes"
set ylabel "resident memory (MB), 2 MB either side"
set y2label "descriptors, threads"
set ytics nomirror
set y2tics
set offsets 0, 0, 2, 2
stats "$out/samples.tsv" using 3 skip 1 nooutput
set y2range [0:STATS_max * 1.5 + 1]
set key bottom right
plot "$out/samples.tsv" using 1:(\$2/1024) skip 1 with lines title "resident memory", \
     "" using 1:3 skip 1 axes x1y2 with lines title "descriptors", \
     "" using 1:4 skip 1 axes x1y2 with lines title "threads"
EOF
fi
summary
