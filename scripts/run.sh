#!/usr/bin/env bash
# Installs what is missing for the Linux saver, builds an optimised Glimmerfall (preset "release",
# build/) and runs the saver full screen.
# With no display (no DISPLAY set) it runs the saver for a few seconds on a virtual X server of its
# own instead and writes screenshots of it to build/saver-screenshots.png (headless_run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
export GLIMMERFALL_DATA_DIR=${GLIMMERFALL_DATA_DIR:-$PWD/data}

if [ -n "${DISPLAY:-}" ]; then
    exec build/glimmerfall /s
fi

echo "No display here: running the saver on a virtual X server for a few seconds."
exec bash scripts/headless_run.sh build/glimmerfall "$PWD/build/saver-screenshots.png"
