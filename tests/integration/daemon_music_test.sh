#!/usr/bin/env bash
# The songs of hack mode under the real XScreenSaver daemon: with two monitors it runs a saver on
# each, and only one of them plays; once the daemon locks the screen, the songs stop.
set -u
saver=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
source "$here/daemon.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root: the dummy X server, and the daemon runs as a user this test creates"
    exit 77
fi
bytes_per_second=176400 # FluidSynth's file output: 44.1 kHz, 16-bit stereo
silent=100              # peak sample under which a stretch counts as silent

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
    stop_daemon
    stop_xservers
    remove_test_user
    rm -rf "$work"
}
trap cleanup EXIT
start_xorg_dummy || exit 1
trap cleanup EXIT # start_xorg_dummy set a trap of its own
xrandr --addmode DUMMY1 1024x768 &&
    xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 || exit 1
check "the screen has two monitors" bash -c "xrandr --listmonitors | grep -q '^Monitors: 2'"

mkdir -p "$work/bin" "$work/home/.config/Glimmerfall" "$work/home/run"
cp "$saver" "$work/bin/glimmerfall"
cp -r "$data" "$work/data"
{
    initialised_settings 0
    echo "Music1=1"
} >"$work/home/.config/Glimmerfall/GlimmerQ.ini"
chmod -R a+rX "$work/bin" "$work/data"
chmod 700 "$work/home/run"
trace=$work/home/music.trace
wav=$work/home/song.wav
make_test_user glimmerfall-music || { echo "cannot create the test user"; exit 1; }

echo "== two monitors, a saver on each: one plays"
start_daemon "$work/home" "$work/bin/glimmerfall --root --music" \
    GLIMMERFALL_TRACE="$trace" GLIMMERFALL_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/home/run" \
    GLIMMERFALL_AUDIO_DRIVER=file GLIMMERFALL_AUDIO_FILE="$wav" GLIMMERFALL_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2 || exit 1
daemon_command -activate >/dev/null
savers_started() { [ "$(grep -c 'main.mode mode=hack' "$trace" 2>/dev/null)" -eq 2 ]; }
for _ in $(seq 150); do savers_started && break; sleep 0.1; done
check "the daemon starts a saver on each monitor" savers_started
check "one of them stays silent" wait_for "$trace" 'music.silenced cause=other-saver' 15
check "the other opens the sound output" wait_for "$trace" 'sound.ready' 15
check "... and plays song 1" wait_for "$trace" 'song.started song=1' 15
sleep 3
check "one sound output only" test "$(grep -c 'sound.ready' "$trace")" -eq 1
check "... and one saver silent" test "$(grep -c 'music.silenced cause=other-saver' "$trace")" -eq 1
peak=$(wav_peak "$wav" "$(($(wav_size "$wav") - bytes_per_second))")
check "the song is heard ($peak)" test "$peak" -gt $((10 * silent))

echo "== the daemon locks the screen: the songs stop"
daemon_command -lock >/dev/null
# The property's first number is an atom: LOCK's while the screen is locked.
lock_atom=$(xlsatoms -name LOCK | cut -f1)
locked() { xprop -root _SCREENSAVER_STATUS | grep -q "= ${lock_atom:-none},"; }
for _ in $(seq 100); do locked && break; sleep 0.1; done
check "the daemon says the screen is locked" locked
check "the saver silences its songs" wait_for "$trace" 'music.silenced cause=locked' 5
sleep 0.5
from=$(wav_size "$wav")
sleep 2
peak=$(wav_peak "$wav" "$from")
check "nothing is heard after the lock ($peak)" test "$peak" -ge 0 -a "$peak" -lt "$silent"
check "both savers still run behind the lock" \
    test "$(pgrep -u "$DAEMON_USER" -x glimmerfall | wc -l)" -eq 2
summary
