#!/bin/sh
# Builds the picture generator and repaints every built-in picture into the source tree.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${PICGEN_BUILD_DIR:-/tmp/glimmerfall-picgen-build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target glimmerfall_picgen -j "$(nproc)" >/dev/null
"$build/glimmerfall_picgen" "$root"
