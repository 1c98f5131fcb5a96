#!/usr/bin/env bash
# The saver's music under private X servers, heard through FluidSynth's file output: the playlist
# in turn, each song within a second of the one before, the keys N, Q and S, a missing song passed
# over, and the one-minute sound-off limit.
set -u
saver=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"

savers=()
cleanup() {
    local p
    for p in "${savers[@]}"; do kill -TERM "$p" 2>/dev/null; done
    for p in "${savers[@]}"; do wait "$p" 2>/dev/null; done
    stop_xservers
    rm -rf "$work"
}
start_xvfb 800x600x24 || exit 1
display_keys=$DISPLAY
start_xvfb 800x600x24 || exit 1 # the sound-off run has a screen and keyboard of its own
display_off=$DISPLAY
work=$(mktemp -d)
trap cleanup EXIT

GLIMMERFALL_DATA_DIR=$(cd "$here/../../data" && pwd)
export GLIMMERFALL_DATA_DIR
export GLIMMERFALL_AUDIO_DRIVER=file GLIMMERFALL_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2
# One WAV frame: 16-bit stereo at 44.1 kHz.
bytes_per_second=176400
# Peak sample (of 32767) under which the WAV counts as silent: about -50 dBFS. Songs peak at
# several thousand.
silent=100

# start_saver NAME DISPLAY FLAGS [SOUNDOFF]: runs the saver with settings of its own (FLAGS:
# thirty 0/1 song flags, song 1 first; SOUNDOFF: minutes, 0 by default) and a lock of its own;
# sets $pid, traces to $work/NAME.trace, sounds into $work/NAME.wav.
start_saver() {
    local name=$1 display=$2 flags=$3 sound_off=${4:-0} n
    local dir=$work/$name
    mkdir -p "$dir/config/Glimmerfall" "$dir/run"
    chmod 700 "$dir/run"
    {
        initialised_settings "$sound_off"
        for n in $(seq 1 15); do echo "Music$n=${flags:n-1:1}"; done
        echo "[Music2]"
        for n in $(seq 16 30); do echo "Music$n=${flags:n-1:1}"; done
    } >"$dir/config/Glimmerfall/GlimmerQ.ini"
    DISPLAY=$display XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run \
        GLIMMERFALL_TRACE=$work/$name.trace GLIMMERFALL_AUDIO_FILE=$work/$name.wav \
        "$saver" /s >>"$work/saver.log" 2>&1 &
    pid=$!
    savers+=("$pid")
}

# time_of TRACE PATTERN [AFTER_LINE]: the trace time of the first matching line after a line
# number, or nothing.
time_of() {
    tail -n +"$((${3:-0} + 1))" "$1" | grep -Em1 -- "$2" | cut -d' ' -f1
}
lines_of() { wc -l <"$1"; }
# within A B LIMIT: B - A <= LIMIT, all in seconds with fractions.
within() { python3 -c "import sys; sys.exit(not (0 <= $2 - $1 <= $3))"; }
# wait_after TRACE LINE PATTERN [SECONDS]: like wait_for, on the lines after a line number only.
wait_after() {
    local file=$1 line=$2 pattern=$3 seconds=${4:-15} i
    for ((i = 0; i < seconds * 10; i++)); do
        tail -n +"$((line + 1))" "$file" | grep -Eq -- "$pattern" && return 0
        sleep 0.1
    done
    return 1
}
started_after() { tail -n +"$(($2 + 1))" "$1" | grep -c 'song.started'; }

# wav_silences FILE: how long the sound lasts from the file's first sound to its last, then the
# silences between (in 10-ms steps, peak under $silent), longest first, all in seconds.
wav_silences() {
    python3 - "$1" "$silent" <<'PY'
import array, struct, sys
data = open(sys.argv[1], "rb").read()
pos = 12
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    if tag == b"data":
        break
    pos += 8 + size + (size & 1)
samples = array.array("h")
body = data[pos + 8:]
samples.frombytes(body[:len(body) - len(body) % 4])
step = 441 * 2  # 10 ms of stereo frames
loud = [max(map(abs, samples[i:i + step])) >= int(sys.argv[2]) for i in range(0, len(samples) - step + 1, step)]
sounding = [i for i, l in enumerate(loud) if l]
gaps = [(b - a - 1) / 100 for a, b in zip(sounding, sounding[1:]) if b - a > 1]
span = (sounding[-1] - sounding[0] + 1) / 100 if sounding else 0
print(" ".join("%.2f" % g for g in [span] + sorted(gaps, reverse=True)))
PY
}

# song_file FILE SECONDS: a Standard MIDI File of an organ chord that sounds until the file's
# last event, SECONDS long (one tick a millisecond).
song_file() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
ms = int(float(sys.argv[2]) * 1000)
def vlq(n):
    out = [n & 0x7F]
    while n > 127:
        n >>= 7
        out.insert(0, 0x80 | (n & 0x7F))
    return bytes(out)
track = bytes([0, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0, 0xC0, 19])
track += bytes([0, 0x90, 48, 100, 0, 0x90, 60, 100]) + vlq(ms) + bytes([0x80, 48, 0, 0, 0x80, 60, 0])
track += bytes([0, 0xFF, 0x2F, 0])
open(sys.argv[1], "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 1000) + b"MTrk" +
                              struct.pack(">I", len(track)) + track)
PY
}

# The sound-off run takes a minute: it plays meanwhile on its own X server, and is judged last.
start_saver off "$display_off" 111111100000000000000000000000 1
off_pid=$pid
off_trace=$work/off.trace
# The other runs take a while and may still be going when the limit comes: note how much sound
# had been written the moment the limit is traced, so the judgement does not depend on when this
# script gets round to it.
(
    until grep -q 'sound.off_reached' "$off_trace" 2>/dev/null; do sleep 0.05; done
    wav_size "$work/off.wav" >"$work/off.at"
) &
savers+=($!)

echo "== with the default flags the songs play in turn; N moves on within a second"
trace=$work/keys.trace
wav=$work/keys.wav
start_saver keys "$display_keys" 111111100000000000000000000000
export DISPLAY=$display_keys
check "the sound player writes to the file" wait_for "$trace" 'sound.ready .*driver=file' 10
check "song 1 starts first" wait_for "$trace" 'song.started song=1 file=[^ ]*/Music/midi1.mid' 10
sleep 2
check "song 1 is heard" test "$(wav_peak "$wav" "$(($(wav_size "$wav") - bytes_per_second))")" -gt "$((10 * silent))"
order="1"
for expected in 2 3 4 5 6 7 1; do
    before=$(lines_of "$trace")
    xdotool key n
    wait_after "$trace" "$before" "song.started song=$expected " 3
    stopped=$(time_of "$trace" 'song.stopped .*why=next' "$before")
    started=$(time_of "$trace" 'song.started' "$before")
    order+=" $(tail -n +"$((before + 1))" "$trace" | grep -m1 'song.started' | sed 's/.*song=\([0-9]*\).*/\1/')"
    check "N: song $expected follows within 1.5 s (stopped ${stopped:-never}, started ${started:-never})" \
        within "${stopped:-0}" "${started:--99}" 1.5
done
check "the order is 1 2 3 4 5 6 7 1 ($order)" test "$order" = "1 2 3 4 5 6 7 1"
sleep 1
check "the songs after N are heard" test "$(wav_peak "$wav" "$(($(wav_size "$wav") - bytes_per_second))")" -gt "$((10 * silent))"

echo "== Q stops all sound until S"
before=$(lines_of "$trace")
at_q=$(wav_size "$wav")
xdotool key q
check "Q stops the song" wait_for "$trace" 'song.stopped .*why=quiet' 3
sleep 5
check "no song starts in the 5 s after Q" test "$(started_after "$trace" "$before")" -eq 0
# Half a second for the key to arrive and the last notes to fade.
peak=$(wav_peak "$wav" "$((at_q + bytes_per_second / 2))")
check "the sound written from 0.5 s after Q on is silent (peak $peak)" test "$peak" -ge 0 -a "$peak" -lt "$silent"
before=$(lines_of "$trace")
xdotool key s
# S plays the current song only if it is in the playlist; otherwise the ticks move on to one that
# is, passing over the other 23 two at a time.
check "S brings the music back" wait_after "$trace" "$before" 'song.started song=[1-7] ' 20
check "... a song of the playlist, once" test "$(started_after "$trace" "$before")" -eq 1
sleep 2
check "... and it is heard" test "$(wav_peak "$wav" "$(($(wav_size "$wav") - bytes_per_second))")" -gt "$((10 * silent))"
kill -TERM "$pid"
check "the saver ends on SIGTERM" wait_gone "$pid" 5

echo "== a song without a file is passed over"
trace=$work/missing.trace
start_saver missing "$display_keys" 000000011100000000000000000000
check "song 8 is the first in the playlist" wait_for "$trace" 'song.started song=8 ' 10
check "... and nothing played before it" test "$(grep -c 'song.started' "$trace")" -eq 1
xdotool key n
check "N moves on to song 9" wait_for "$trace" 'song.started song=9 file=[^ ]*/Music/midi9.mid' 3
check "... whose file is missing" wait_for "$trace" 'sound.failed file=[^ ]*/Music/midi9.mid' 3
check "song 10 follows without a key" wait_for "$trace" 'song.started song=10 ' 3
kill -TERM "$pid"
wait_gone "$pid" 5

echo "== each song starts within a second of the end of the one before, heard in the sound"
# Three songs of two and a half seconds (not a whole number of the song timer's seconds), an organ
# chord each that sounds up to the file's last event: the silence between two is the song
# timer's wait for its next tick (under a second), not the seconds the synthesiser's last notes
# take to die away.
short=$work/short-data
mkdir -p "$short/Music"
cp -r "$GLIMMERFALL_DATA_DIR/BMP" "$short/"
for n in 1 2 3; do song_file "$short/Music/midi$n.mid" 2.5; done
trace=$work/gap.trace
GLIMMERFALL_DATA_DIR=$short start_saver gap "$display_keys" 111000000000000000000000000000
check "song 1 starts" wait_for "$trace" 'song.started song=1 ' 10
check "song 2 follows it" wait_for "$trace" 'song.started song=2 ' 15
check "... and song 3 follows song 2" wait_for "$trace" 'song.started song=3 ' 15
sleep 1
kill -TERM "$pid"
wait_gone "$pid" 5
read -r span silences < <(wav_silences "$work/gap.wav")
check "the songs are heard, over ${span:-0} s" python3 -c "import sys; sys.exit(not ${span:-0} >= 6)"
check "no silence between them longer than a second (${silences:-none})" \
    python3 -c "import sys; sys.exit(not all(float(g) <= 1.0 for g in '${silences:-}'.split()))"

echo "== with sound off after one minute the music stops at the 60th second"
export DISPLAY=$display_off
check "song 1 plays before the limit" grep -q 'song.started song=1 ' "$off_trace"
check "the limit is reached at tick 60" wait_for "$off_trace" 'sound.off_reached ticks=60$' 75
off_at=$(time_of "$off_trace" 'sound.off_reached')
check "... not before the 59th second of the run ($off_at s)" within 59 "${off_at:-0}" 30
for _ in $(seq 40); do [ -s "$work/off.at" ] && break; sleep 0.05; done
at_off=$(cat "$work/off.at" 2>/dev/null || echo 0)
before=$(lines_of "$off_trace")
sleep 4
check "no song starts after the limit" test "$(started_after "$off_trace" "$before")" -eq 0
check "... nor before it, after song 1" test "$(grep -c 'song.started' "$off_trace")" -eq 1
# The file offset at the limit is noted within a few tenths of a second: judge from a second
# after it.
peak=$(wav_peak "$work/off.wav" "$((at_off + bytes_per_second))")
check "the sound written after the limit is silent (peak $peak)" test "$peak" -ge 0 -a "$peak" -lt "$silent"
peak=$(wav_peak "$work/off.wav" "$((at_off - 6 * bytes_per_second))" "$((at_off - bytes_per_second))")
check "... and song 1 was heard just before it (peak $peak)" test "$peak" -gt "$((10 * silent))"
before=$(lines_of "$off_trace")
xdotool key s
check "S after the limit starts the song again" wait_after "$off_trace" "$before" 'song.started song=1 ' 3
at_s=$(wav_size "$work/off.wav")
sleep 3
check "... which the next second's count stops again" test "$(started_after "$off_trace" "$before")" -eq 1
peak=$(wav_peak "$work/off.wav" "$((at_s + 3 * bytes_per_second / 2))")
check "... so the sound written from 1.5 s after S on is silent (peak $peak)" test "$peak" -ge 0 -a "$peak" -lt "$silent"
kill -TERM "$off_pid"
check "the sound-off saver ends on SIGTERM" wait_gone "$off_pid" 5

summary
