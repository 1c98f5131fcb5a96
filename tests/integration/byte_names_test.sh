#!/usr/bin/env bash
# Folder names that are not UTF-8: a settings folder (XDG_CONFIG_HOME) and a data folder
# (GLIMMERFALL_DATA_DIR) named with the bytes FF FE are used as they are. The saver reads the
# user's settings and the scene from them and makes no folder named with U+FFFD instead.
set -u
saver=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
start_xvfb 800x600x24 || exit 1

work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT
config=$work/config$'\xff\xfe'
scenes=$work/data$'\xfe\xff'
mkdir -p "$config/Glimmerfall" "$scenes/BMP" "$work/run"
chmod 700 "$work/run"
cp "$data/BMP/scene3.jpg" "$scenes/BMP/scene3.jpg"
# The user's own settings: 1,234 flakes, only scene 3.
initialised_settings 0 | sed 's/^Flakes=2000$/Flakes=1234\nBG1=0\nBG2=0\nBG4=0\nBG5=0\nBG6=0\nBG7=0\nBG8=0\nBG9=0\nBG10=0/' \
    >"$config/Glimmerfall/GlimmerQ.ini"

trace=$work/saver.trace
XDG_CONFIG_HOME=$config XDG_RUNTIME_DIR=$work/run GLIMMERFALL_DATA_DIR=$scenes \
    GLIMMERFALL_AUDIO_DRIVER=none GLIMMERFALL_TRACE=$trace "$saver" /s >"$work/saver.log" 2>&1 &
pid=$!
check "the saver runs" wait_for "$trace" 'saver.running' 20
check "the user's flake count is read from the folder" grep -q 'snow.restart flakes=1234' "$trace"
check "the scene is loaded from the data folder" grep -q 'scene.loaded scene=3' "$trace"
check "the settings are not initialised again" test "$(grep -c 'settings.init' "$trace")" -eq 0
kill -TERM "$pid"
wait_gone "$pid" 10
check "no folder named with U+FFFD is made" \
    test -z "$(find "$work" -name "*"$'\xef\xbf\xbd'"*" | head -1)"
check "the settings file is still in its folder" grep -q 'Flakes=1234' \
    "$config/Glimmerfall/GlimmerQ.ini"
summary
