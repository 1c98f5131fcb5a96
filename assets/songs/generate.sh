#!/usr/bin/env bash
# Builds the song generator and writes the playlist's MIDI files into the repository's data folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build/songs}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target glimmerfall_songgen -j "$(nproc)" >/dev/null
"$build/glimmerfall_songgen" "$root/data"
