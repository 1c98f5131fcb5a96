#!/usr/bin/env bash
# glimmerfall.scr under Wine on a dummy Xorg server: scene 1 off starts on scene 2 and the message
# shows in yellow at its place; the first mouse move, before the arming, does not end a saver
# whose sensitivity is 1; with no MIDI output device, a song a second in the playlist's order and
# the keys N, Q and S (the trace and the MCI commands Wine logs); damaged settings values, a
# damaged or oversized JPEG and a damaged song, after which the saver runs on; the password mode;
# the data folder beside the .scr.
# Usage: scenes_music_test.sh GLIMMERFALL_SCR WINEPREFIX DATA_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
data=$3
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xorg || exit 1
SCR=$1
GLIMMERFALL_DATA_DIR=$(winpath "$data")
export GLIMMERFALL_DATA_DIR

wait_running() { wait_for "$WORK/$1.trace" 'saver\.running' 60; }
end_with_key() { # end_with_key NAME: a key ends the saver and its supervisor, and the mode is back
    xdotool key a
    wait_gone "$SAVER_PID" 20 && [ "$(xrandr_screen)" = "1024x768 1024x768@60.00" ]
}
# song_flags: songs 1 to 7 in the playlist, as the first start stores them.
song_flags() {
    echo "[Music1]"
    for n in $(seq 1 15); do echo "Music$n=$([ "$n" -le 7 ] && echo 1 || echo 0)"; done
    echo "[Music2]"
    for n in $(seq 16 30); do echo "Music$n=0"; done
}

echo "== scene 1 off: the saver starts on scene 2, with the message in yellow across the top"
{
    initialised_settings 0
    song_flags
    printf '%s\n' "[Settings]" "BG1=0" "BG2=1" "RotateBG=1" "[System]" "ShowMsg=1" \
        "Message=Merry Christmas" "FontSize=20" "MouseSen=1"
} | settings_import
saver_start scenes /s
check "the saver runs" wait_running scenes
check "scene 2 is the first scene" grep -q 'saver.running flakes=2000 scene=2' "$WORK/scenes.trace"
check "scene 1 was never loaded" bash -c "! grep -q 'scene.loaded scene=1' '$WORK/scenes.trace'"
sleep 2
import -window root "$WORK/scenes.png"
d1=$(distance "$WORK/scenes.png" "$data/BMP/scene1.jpg")
d2=$(distance "$WORK/scenes.png" "$data/BMP/scene2.jpg")
check "the screen shows scene 2 (distance $d2), not scene 1 ($d1)" \
    python3 -c "import sys; sys.exit(not (float('$d2') < 0.08 and float('$d1') > 2 * float('$d2')))"
read -r msg msg_x _ < <(count_yellow "$WORK/scenes.png" 783x40+10+5)
check "the message is yellow across the top ($msg pixels centred at x $msg_x)" \
    [ "$msg" -gt 300 -a "$msg_x" -gt 340 -a "$msg_x" -lt 440 ]
read -r elsewhere _ < <(count_yellow "$WORK/scenes.png" 800x540+0+50)
check "and nowhere else ($elsewhere yellow pixels below it)" [ "$elsewhere" -lt 50 ]
check "the mouse is armed" wait_for "$WORK/scenes.trace" 'mouse\.armed' 15
check "Wine's first mouse move came before it" \
    awk '/input.first_move/ { m = 1 } /mouse.armed/ { exit !m } END { if (!m) exit 1 }' "$WORK/scenes.trace"
check "with sensitivity 1 the saver still runs" kill -0 "$SAVER_PID"
xdotool mousemove 100 100
sleep 0.3
xdotool mousemove 300 200
check "a mouse move ends it now" wait_gone "$SAVER_PID" 20
check "the mouse ended it" grep -q 'saver.end cause=mouse' "$WORK/scenes.trace"

echo "== music with no MIDI output device: a song a second in the playlist's order, N, Q and S"
# Wine has no MIDI output device here and its sequencer calls every song playing for good: the
# player counts none as playing, so the playlist moves on each second, as on Linux without an
# audio output. All thirty songs are in the playlist, so that S always finds the song where the
# playlist has got to, whatever the timing: every check below waits on the trace. The places
# that have no song of their own get a copy of song 1, so that every song opens.
full=$WORK/full-data
cp -r "$data" "$full"
for n in $(seq 1 30); do
    [ -e "$full/Music/midi$n.mid" ] || cp "$data/Music/midi1.mid" "$full/Music/midi$n.mid"
done
{
    initialised_settings 0
    for n in $(seq 1 15); do echo "Music$n=1"; done
    echo "[Music2]"
    for n in $(seq 16 30); do echo "Music$n=1"; done
} | settings_import
trace=$WORK/music.trace
GLIMMERFALL_DATA_DIR=$(winpath "$full") WINEDEBUG=-all,+mci saver_start music /s
wait_running music
check "the player finds no MIDI output device" \
    grep -q 'sound.unavailable why="no MIDI output device"' "$trace"
# songs_after LINE: the numbers of the songs started after a line of the trace, in order.
songs_after() { tail -n +"$(($1 + 1))" "$trace" | sed -n 's/.* song.started song=\([0-9]*\) .*/\1/p'; }
# in_order FIRST...: each number is the one after the number before it, 30 followed by 1.
in_order() {
    [ $# -ge 2 ] || return 1
    local previous=$1 n
    shift
    for n in "$@"; do
        [ "$n" = $((previous % 30 + 1)) ] || return 1
        previous=$n
    done
}
# wait_songs LINE COUNT [SECONDS]: true once COUNT songs have started after a line of the trace.
wait_songs() {
    local i
    for ((i = 0; i < ${3:-30} * 10; i++)); do
        [ "$(songs_after "$1" | wc -l)" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
line_of() { grep -n -m1 -- "$1" "$trace" | cut -d: -f1; }
# The song timer ticks from the window's creation and passes songs over until the load has read
# the flags, so the first song may be any.
check "five songs start without a key" wait_songs 0 5
songs=$(songs_after 0 | head -n 5 | tr '\n' ' ')
check "... one after another in the playlist's order ($songs)" in_order $songs
before=$(wc -l <"$trace")
xdotool key n
check "N stops the song" wait_for "$trace" 'song.stopped .*why=next' 10
stop_line=$(line_of 'song.stopped .*why=next')
stopped=$(sed -n "${stop_line}s/.* song=\([0-9]*\) .*/\1/p" "$trace")
check "... and the next song follows" wait_songs "$stop_line" 1 10
next=$(songs_after "$stop_line" | head -n 1)
check "N: song ${next:-none} follows song $stopped" in_order "$stopped" "$next"
xdotool key q
check "Q stops the song" wait_for "$trace" 'song.stopped .*why=quiet' 10
quiet_line=$(line_of 'song.stopped .*why=quiet')
sleep 3
check "after Q no song starts" [ "$(songs_after "$quiet_line" | wc -l)" = 0 ]
xdotool key s
# S reads the flags back and plays the song where the playlist has got to; the playlist goes on
# from there.
check "S brings the music back" wait_songs "$quiet_line" 2 10
again=$(songs_after "$quiet_line" | head -n 2 | tr '\n' ' ')
check "... and it goes on in the playlist's order ($again)" in_order $again
check "a key ends the saver" end_with_key
check "every song opened" bash -c "! grep -q 'sound.failed' '$trace'"
# The MCI command strings Wine logged, in order, against what the trace says the saver did: each
# song opened as a sequencer and played; a song stopped by a key stopped and closed, one that the
# playlist moved on from closed before the next opens; no status asked with no device.
sed -n 's/.*mciSendStringW (L"\(.*\)", [0-9A-Fa-f]*, [0-9]*, [0-9A-Fa-f]*)$/\1/p' "$WORK/music.err" |
    grep -E '^(open|play|stop|close|status) ' |
    sed 's/^open .*\\\([^\\]*\.mid\)\\" type sequencer alias glimmersong$/open \1/' >"$WORK/mci"
awk '
    / song.started / { if (open) print "close glimmersong"
                       match($0, /song=[0-9]+/); print "open midi" substr($0, RSTART + 5, RLENGTH - 5) ".mid"
                       print "play glimmersong"; open = 1 }
    / song.stopped | saver.end / { if (open) { print "stop glimmersong"; print "close glimmersong" }
                                   open = 0 }' "$trace" >"$WORK/mci.expected"
check "MCI saw each song of the trace opened, played, stopped and closed in turn ($(grep -c '^open' "$WORK/mci") opened)" \
    cmp -s "$WORK/mci" "$WORK/mci.expected"

echo "== damaged values, pictures and songs: the saver runs on"
broken=$WORK/data
cp -r "$data" "$broken"
head -c 5000 /dev/urandom >"$broken/BMP/scene1.jpg"
# Songs 1 to 6 damaged, song 7 whole: whichever song comes first, a damaged one is tried and
# passed over before song 7 plays.
for n in 1 2 3 4 5 6; do printf 'MThd this is no song' >"$broken/Music/midi$n.mid"; done
# A JPEG whose frame header declares 20000 x 20000 pixels.
python3 - "$data/BMP/scene3.jpg" "$broken/BMP/scene3.jpg" <<'PY'
import sys
b = bytearray(open(sys.argv[1], "rb").read())
i = 2
while b[i] == 0xFF and b[i + 1] not in (0xC0, 0xC1, 0xC2):
    i += 2 + (b[i + 2] << 8 | b[i + 3])
b[i + 5:i + 9] = (20000).to_bytes(2, "big") * 2
open(sys.argv[2], "wb").write(b)
PY
long=$(head -c 40000 /dev/zero | tr '\0' 7)
{
    echo REGEDIT4
    echo
    echo '[HKEY_CURRENT_USER\Software\VB and VBA Program Settings\GlimmerQ\Settings]'
    echo '"Flakes"=dword:00001388'
    echo '"BG2"=hex:01,02'
    echo
    echo '[HKEY_CURRENT_USER\Software\VB and VBA Program Settings\GlimmerQ\System]'
    echo '"Message"=hex:48,69'
    echo "\"FontSize\"=\"$long\""
} >"$WORK/damaged.reg"
{
    initialised_settings 0
    song_flags
    printf '%s\n' "[Settings]" "BG3=0" "[System]" "ShowMsg=1"
} | settings_import
wine regedit /S "$(winpath "$WORK/damaged.reg")" >/dev/null 2>&1
GLIMMERFALL_DATA_DIR=$(winpath "$broken") saver_start damaged /s
check "the saver runs" wait_running damaged
for what in "key=Flakes type=REG_DWORD" "key=BG2 type=REG_BINARY" "key=Message type=REG_BINARY" \
    "key=FontSize type=REG_SZ bytes=40001 why=length"; do
    check "a damaged value is traced ($what)" grep -q "settings.damaged section=[A-Za-z]* $what" "$WORK/damaged.trace"
done
check "Flakes of the wrong type reads as its first-run value" \
    grep -q 'saver.running flakes=2000' "$WORK/damaged.trace"
check "the damaged scene 1 is refused" grep -q 'picture.failed file=.*scene1.jpg' "$WORK/damaged.trace"
check "the previous picture is kept" grep -q 'scene.kept scene=1' "$WORK/damaged.trace"
check "the damaged songs are passed over until song 7 plays" \
    wait_for "$WORK/damaged.trace" 'song.started song=7 ' 20
check "a damaged song's failure is traced" \
    grep -q 'sound.failed file=.*midi[1-6].mid" command=open' "$WORK/damaged.trace"
check "each failure once" [ -z "$(grep -o 'sound.failed file=[^ ]*' "$WORK/damaged.trace" | sort | uniq -d)" ]
check "a key ends it" end_with_key
{
    initialised_settings 0
    printf '%s\n' "[Settings]" "BG1=0" "BG2=0" "BG3=1"
} | settings_import
GLIMMERFALL_DATA_DIR=$(winpath "$broken") saver_start oversized /s
check "the saver runs over an oversized JPEG" wait_running oversized
check "the 20000 x 20000 JPEG is refused before decoding" \
    grep -q 'picture.failed file=.*scene3.jpg" why="declared size 20000 x 20000"' "$WORK/oversized.trace"
check "a key ends it" end_with_key

echo "== the data folder beside the .scr, and the password mode"
install=$WORK/install
mkdir -p "$install"
cp "$SCR" "$install/"
cp -r "$data/." "$install/"
GLIMMERFALL_DATA_DIR= SCR=$install/glimmerfall.scr saver_start password /a
check "/a runs the saver" wait_running password
check "its data folder is the .scr's" \
    grep -q "saver.load data=\"$(winpath "$install/" | sed 's/\\/\\\\\\\\/g')\"" "$WORK/password.trace"
check "it loads its scene from there" grep -q 'scene.loaded scene=3 file=.*install.*scene3.jpg' "$WORK/password.trace"
check "the password dialog was asked for and closed" \
    wait_for "$WORK/password.trace" 'password.closed' 10
check "a key ends it" end_with_key

summary || { for t in scenes music damaged oversized password; do show_trace $t; done; exit 1; }
