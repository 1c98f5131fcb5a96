#!/usr/bin/env bash
# Shared helpers of the integration tests: checks, waiting on the trace, and the summary line.

PASSED=0
FAILED=0

check() { # check "what" command...
    local what=$1
    shift
    if "$@"; then
        PASSED=$((PASSED + 1))
        echo "ok: $what"
    else
        FAILED=$((FAILED + 1))
        echo "FAILED: $what"
    fi
}

# wait_for FILE PATTERN [SECONDS]: true once a line of FILE matches the extended regex.
wait_for() {
    local file=$1 pattern=$2 seconds=${3:-15} i
    for ((i = 0; i < seconds * 10; i++)); do
        grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# wait_gone PID [SECONDS]: true once the process has ended.
wait_gone() {
    local pid=$1 seconds=${2:-10} i
    for ((i = 0; i < seconds * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# initialised_settings SOUND_OFF: an INI settings store that the saver takes as initialised, with
# its snow defaults, rotation off, the mouse sensitivity 4, no overlays and the given sound-off
# minutes. It ends inside [Music1], so that a caller may add song flags there.
initialised_settings() {
    echo "[Settings]"
    echo "SetReg=2"
    echo "Flakes=2000"; echo "Wind=3"; echo "Weight=5"; echo "Random=5"; echo "CkRotate=0"
    echo "[System]"
    echo "MouseSen=4"; echo "ShowMsg=0"; echo "CountD=0"; echo "Calendar=0"
    echo "[Music1]"
    echo "SoundOff=$1"
}

# saver_environment WORK DATA: the saver's settings and runtime folders under WORK, its data folder
# DATA, and its sound written to WORK/sound.wav through FluidSynth's file output.
saver_environment() {
    export XDG_CONFIG_HOME=$1/config XDG_RUNTIME_DIR=$1/run GLIMMERFALL_DATA_DIR=$2
    export GLIMMERFALL_AUDIO_DRIVER=file GLIMMERFALL_AUDIO_FILE=$1/sound.wav
    export GLIMMERFALL_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Glimmerfall" && chmod 700 "$XDG_RUNTIME_DIR"
}

# count_yellow PNG WxH+X+Y: prints "count mean_x span" of the yellow pixels (red and green high,
# blue low) in that rectangle: how many, their mean x (-1 when none) and the width they span.
count_yellow() {
    /usr/bin/convert "$1" -crop "$2" +repage -depth 8 rgb:- | python3 -c '
import sys
w = int(sys.argv[1])
px = sys.stdin.buffer.read()
xs = [i // 3 % w for i in range(0, len(px), 3) if px[i] > 200 and px[i + 1] > 200 and px[i + 2] < 90]
print(len(xs), round(sum(xs) / len(xs)) if xs else -1, max(xs) - min(xs) + 1 if xs else 0)' "${2%%x*}"
}

# The screen's pixel signature against a scene picture: RMSE (0..1) of 32 x 24 thumbnails, which
# averages the single-pixel flakes away.
distance() { # distance PNG PICTURE
    /usr/bin/convert "$1" -resize 32x24! ppm:- >"$1.32x24.ppm"
    /usr/bin/convert "$2" -resize 32x24! ppm:- >"$1.ref.ppm"
    /usr/bin/compare -metric RMSE "$1.32x24.ppm" "$1.ref.ppm" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
    rm -f "$1.32x24.ppm" "$1.ref.ppm"
}

summary() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
}

# The WAV file's size now: with the file output writing in real time, where the sound is up to.
wav_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# wav_peak FILE FROM [TO]: the loudest sample between two file offsets (TO: the end). The header's
# lengths are not trusted, as the file may still be growing.
wav_peak() {
    python3 - "$@" <<'PY'
import array, struct, sys
data = open(sys.argv[1], "rb").read()
pos, start = 12, None
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    if tag == b"data":
        start = pos + 8
        break
    pos += 8 + size + (size & 1)
if start is None:
    print(-1)
    sys.exit()
lo = max(start, int(sys.argv[2]))
hi = min(len(data), int(sys.argv[3])) if len(sys.argv) > 3 else len(data)
lo += (lo - start) % 4 and 4 - (lo - start) % 4
hi -= (hi - start) % 4
samples = array.array("h")
samples.frombytes(data[lo:hi] if hi > lo else b"")
print(max((abs(s) for s in samples), default=-1))
PY
}
