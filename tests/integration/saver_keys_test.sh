#!/usr/bin/env bash
# The saver's keys under private X servers: a held key acts once, when it is let go (under Xvfb
# and the dummy Xorg server), and N, Q and S act on Cyrillic and Greek layouts as on a Latin one.
# Usage: saver_keys_test.sh SAVER DATA_DIR
set -u
saver=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
work=$(mktemp -d)
trap 'stop_xservers; rm -rf "$work"' EXIT
saver_environment "$work" "$data"
{
    initialised_settings 0
    for n in $(seq 1 15); do echo "Music$n=$((n <= 7))"; done
    echo "[Music2]"
    for n in $(seq 16 30); do echo "Music$n=0"; done
} >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"

# start_saver NAME: runs the saver on $DISPLAY until a song plays; sets $pid and $trace.
start_saver() {
    trace=$work/$1.trace
    GLIMMERFALL_TRACE=$trace "$saver" /s >>"$work/saver.log" 2>&1 &
    pid=$!
    wait_for "$trace" 'saver.grab keyboard=1' 15 && wait_for "$trace" 'song.started' 15
}
count() { grep -Ec -- "$1" "$trace"; }
# end_saver WHAT: the saver has ended, or is ended now, with status 0.
end_saver() {
    wait_gone "$pid" 5 || kill -TERM "$pid"
    wait "$pid"
    local status=$?
    check "$1: status $status" test "$status" -eq 0
}

# held SERVER: holds Up, then N, for two seconds each, then a key that ends the saver.
held() {
    local server=$1 during
    check "$server: the saver runs" start_saver "held-$server"
    xdotool keydown Up
    sleep 2
    during=$(count 'flakes=2[1-9]00')
    xdotool keyup Up
    wait_for "$trace" 'snow.restart flakes=2100' 5
    sleep 1
    check "$server: Up held for 2 s restarts nothing while held ($during)" test "$during" -eq 0
    check "$server: ... and adds 100 flakes once, when let go" \
        test "$(count 'snow.restart flakes=2[1-9]00')" -eq 1
    xdotool keydown n
    sleep 2
    during=$(count 'why=next')
    xdotool keyup n
    wait_for "$trace" 'why=next' 5
    sleep 1.2
    check "$server: N held for 2 s skips nothing while held ($during)" test "$during" -eq 0
    check "$server: ... and skips one song when let go" test "$(count 'why=next')" -eq 1
    check "$server: ... the next song starts" wait_for "$trace" 'song.started song=2' 3
    xdotool keydown x
    sleep 1
    check "$server: a held X leaves the saver running" kill -0 "$pid"
    xdotool keyup x
    check "$server: ... and ends it when let go" wait_for "$trace" 'saver.end cause=key' 5
    end_saver "$server: the end by a held key"
}

# layout NAME LAYOUTS N Q S OTHER: on a keyboard with the given layouts, the keys N, Q and S are
# sent as the symbols in their places, then OTHER, a letter elsewhere.
layout() {
    local name=$1 layouts=$2 n=$3 q=$4 s=$5 other=$6 started
    setxkbmap -layout "$layouts"
    check "$name: the saver runs" start_saver "layout-$name"
    xdotool key "$n"
    check "$name: $n skips the song" wait_for "$trace" 'song.stopped song=1 why=next' 3
    check "$name: ... the next song starts" wait_for "$trace" 'song.started song=2' 3
    xdotool key "$q"
    check "$name: $q silences the music" wait_for "$trace" 'why=quiet' 3
    started=$(count 'song.started')
    xdotool key "$s"
    sleep 0.5
    check "$name: $s starts the music again" test "$(count 'song.started')" -gt "$started"
    check "$name: the saver still runs" kill -0 "$pid"
    xdotool key "$other"
    check "$name: $other ends the saver" wait_for "$trace" 'saver.end cause=key' 5
    end_saver "$name: the end"
}

start_xvfb 800x600x24 || exit 1
xvfb=$DISPLAY
xorg=
start_xorg_dummy && xorg=$DISPLAY

echo "== held keys under Xvfb"
export DISPLAY=$xvfb
held Xvfb

echo "== held keys under the dummy Xorg server"
if [ -n "$xorg" ]; then
    export DISPLAY=$xorg
    held Xorg
else
    check "the dummy Xorg server starts (as root)" false
fi

echo "== N, Q and S on Cyrillic and Greek layouts"
export DISPLAY=$xvfb
# Russian in the second group, chosen for each key by xdotool: the first group's letters count.
layout us,ru us,ru Cyrillic_te Cyrillic_shorti Cyrillic_yeru Cyrillic_ef
# Greek alone: the letters in the places of N, Q (a semicolon) and S on a US keyboard count.
layout gr gr Greek_nu semicolon Greek_sigma Greek_alpha
summary
