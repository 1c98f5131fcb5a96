#!/usr/bin/env bash
# Renders every playlist file with FluidSynth and prints length, peak and RMS level per song,
# as a Markdown table (the one in docs/songs/SONGS.md comes from here).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build/songs}"
soundfont="${SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target glimmerfall_songgen -j "$(nproc)" >/dev/null

stat() { # stat NAME WAV -> the overall value of one sox statistic
    sox "$2" -n stats 2>&1 | awk -v name="$1" 'index($0, name) == 1 { print $(NF-2) }'
}

echo "| N | Title | File | Length | Rendered | Peak dBFS | RMS dBFS |"
echo "|---|---|---|---|---|---|---|"
"$build/glimmerfall_songgen" --list | while IFS=$'\t' read -r number file seconds title; do
    wav="$work/song.wav"
    fluidsynth -ni -F "$wav" -r 44100 "$soundfont" "$root/data/$file" >/dev/null 2>&1
    length="$(soxi -D "$wav")"
    peak="$(stat 'Pk lev dB' "$wav")"
    rms="$(stat 'RMS lev dB' "$wav")"
    # Length is the file's playing time; the render adds the synthesizer's release and reverb.
    mmss="$(awk -v s="$seconds" 'BEGIN { s = int(s + 0.5); printf "%d:%02d", int(s / 60), s % 60 }')"
    rendered="$(awk -v s="$length" 'BEGIN { printf "%.1f s", s }')"
    label="$number"
    [ "$number" = 0 ] && label="–"
    echo "| $label | \"$title\" | \`data/$file\` | $mmss | $rendered | $peak | $rms |"
done
