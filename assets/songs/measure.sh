#!/usr/bin/env bash
# Renders every playlist file as the saver plays it (FluidSynth with the saver's own gain and
# synthesiser settings) and prints length, peak and RMS level per song as a Markdown table, one
# for each installed SoundFont the saver looks for; the tables in docs/songs/SONGS.md come from
# here. Arguments go to the level tool: --soundfont FILE, --song N, --only 9, --profile 1, ...
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build/songs}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target glimmerfall_song_levels -j 2 >/dev/null
"$build/glimmerfall_song_levels" "$@" "$root/data"
