#!/usr/bin/env bash
# Installs what is missing, builds an optimised Glimmerfall and runs the saver.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLIMMERFALL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/glimmerfall ]; then
    exec build/glimmerfall "$@"
fi
cat <<'MSG'
The portable core and its benchmark are built; the Linux saver window is not part of this build
yet. Once it is, this command starts it full screen (build/glimmerfall /s). Meanwhile, here is
the snow engine's speed on this machine:
MSG
exec build/bench/snow_bench
