#!/usr/bin/env bash
# Installs what is missing, builds an optimised Glimmerfall and runs the saver full screen.
# With no display (no DISPLAY set) it shows the saver on a virtual X server of its own for a few
# seconds instead and writes screenshots of it to build/saver-screenshots.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLIMMERFALL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
export GLIMMERFALL_DATA_DIR=${GLIMMERFALL_DATA_DIR:-$PWD/data}

if [ -n "${DISPLAY:-}" ]; then
    exec build/glimmerfall /s
fi

echo "No display here: running the saver on a virtual X server for a few seconds."
source tests/integration/xserver.sh
start_xvfb 1024x768x24
shots=$(mktemp -d)
build/glimmerfall /s &
saver=$!
for i in 1 2 3; do
    sleep 2
    import -window root "$shots/shot$i.png"
done
kill -TERM "$saver"
wait "$saver" || true
/usr/bin/convert "$shots"/shot1.png "$shots"/shot2.png "$shots"/shot3.png -resize 50% +append \
    build/saver-screenshots.png
rm -rf "$shots"
echo "Screenshots 2, 4 and 6 seconds after the start: $PWD/build/saver-screenshots.png"
