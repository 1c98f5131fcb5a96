#!/usr/bin/env bash
# Faults around the saver and the dialog, one row each: data folders that are missing, unreadable,
# damaged, empty, huge, or hold FIFOs and links that loop; settings stores that are no file; the
# saver and the dialog killed at random moments; the X server going away under them. In every row
# the program runs on, or ends, as it should: no hang, no crash, a key ends the saver with status
# 0, the display and the instance lock are given back and the settings file is whole.
# (Full disks, read-only and damaged settings files: settings_faults.sh.)
# Usage: fault_matrix.sh PROGRAM DATA_DIR [FEEDBACK]
set -uo pipefail
program=$1
data=$2
feedback=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-matrix.XXXXXX")
chmod 755 "$work" # rows run as another user reach their folders through it
pid=""
cleanup() {
    local child
    if [ -n "$pid" ]; then
        for child in $(pgrep -P "$pid"); do kill -KILL "$child" 2>/dev/null; done
        kill -KILL "$pid" 2>/dev/null
    fi
    stop_xservers
    rm -rf "$work"
}
# server START_COMMAND: starts an X server, keeping this test's own cleanup as the exit trap.
server() {
    "$@"
    local status=$?
    trap cleanup EXIT
    return $status
}
trap cleanup EXIT
server start_xvfb 800x600x24 || exit 1
xvfb_display=$DISPLAY
export GLIMMERFALL_AUDIO_DRIVER=file GLIMMERFALL_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2

# A user without root's right to read every file, for the rows about unreadable files.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    xhost "+si:localuser:nobody" >/dev/null
fi

# fresh ROW: a folder of its own for the row's settings, runtime files, trace and sound.
fresh() {
    row=$1
    home=$work/$row
    mkdir -p "$home/config/Glimmerfall" "$home/run"
    chmod 700 "$home/run"
    export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run GLIMMERFALL_TRACE=$home/trace
    export GLIMMERFALL_AUDIO_FILE=$home/sound.wav GLIMMERFALL_DATA_DIR=$data
    trace=$home/trace
    # Few flakes, a song from the start: the runs stay short under the sanitizers.
    {
        initialised_settings 0 | sed 's/^Flakes=.*/Flakes=300/'
        echo "Music1=1"
    } >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"
}
store() { echo "$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"; }
# launch [WRAPPER...] -- ARGS: starts the program; sets $pid.
launch() {
    local wrapper=()
    while [ "$1" != -- ]; do wrapper+=("$1"); shift; done
    shift
    "${wrapper[@]}" "$program" "$@" >>"$home/log" 2>&1 &
    pid=$!
}
# ended_by_key WHAT: a key ends the running saver, traced once, with status 0.
ended_by_key() {
    xdotool key x
    if ! wait_gone "$pid" 10; then
        check "$1: a key ends the saver" false
        kill -KILL $(pgrep -P "$pid") "$pid" 2>/dev/null
    fi
    wait "$pid"
    local status=$?
    pid=""
    check "$1: ended by the key, status $status" test "$status" -eq 0 -a \
        "$(grep -c 'saver.end cause=key' "$trace")" -eq 1
}
no_fault_reported() {
    local faults
    faults=$(grep -Ec 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|Segmentation fault' "$home/log")
    check "$1: no fault reported ($faults)" test "$faults" -eq 0
    [ "$faults" -eq 0 ] || grep -E -m5 'SUMMARY|runtime error:' "$home/log"
}
# Every line of the settings file is a section, a key=value, or empty: nothing half written, and
# nothing but the file and its lock beside it.
store_whole() {
    local file
    file=$(store)
    if [ -e "$file" ]; then
        [ -f "$file" ] || return 1
        ! grep -Evq '^(\[[A-Za-z0-9]+\]|[A-Za-z0-9]+=.*|)$' "$file" || return 1
    fi
    [ -z "$(ls -A "$(dirname "$file")" | grep -Evx 'GlimmerQ\.ini(\.lock)?')" ]
}
lock_free() { flock -n -x "$XDG_RUNTIME_DIR/glimmerfall.lock" true; }

# --- The data folder ---------------------------------------------------------------------------
# Each row makes the folder as a user might leave it; the saver starts within its usual time on
# its built-in picture, passes over the songs it cannot play, and ends by a key.
data_row() { # data_row NAME MAKE [WRAPPER...]: MAKE FOLDER prepares the data folder
    local name=$1 make=$2
    shift 2
    fresh "data-$name"
    export GLIMMERFALL_DATA_DIR=$home/data
    mkdir -p "$home/data"
    "$make" "$home/data"
    [ $# -gt 0 ] && chown -R nobody "$home"
    launch "$@" -- /s
    check "data $name: the saver runs" wait_for "$trace" 'saver.running' 20
    check "data $name: ... on its built-in picture" wait_for "$trace" 'scene.(kept|builtin)' 1
    check "data $name: ... and passes over the song" wait_for "$trace" 'sound.failed' 5
    ended_by_key "data $name"
    no_fault_reported "data $name"
}
each_file() { # each_file FOLDER COMMAND: runs COMMAND PATH for every scene and song path
    local folder=$1 n
    shift
    mkdir -p "$folder/BMP" "$folder/Music"
    for n in $(seq 1 10); do "$@" "$folder/BMP/scene$n.jpg"; done
    for n in $(seq 1 30); do "$@" "$folder/Music/midi$n.mid"; done
    "$@" "$folder/midi1.mid"
}
make_missing() { rmdir "$1"; }
make_unreadable() { cp -r "$data/." "$1" && chmod 000 "$1/BMP" "$1/Music" "$1/midi1.mid"; }
make_damaged() { each_file "$1" bash -c 'head -c 3000 /dev/urandom >"$0"'; }
make_empty() { each_file "$1" touch; }
# Files of 4 GB (sparse) that start as a JPEG and as a MIDI file.
make_huge() {
    each_file "$1" bash -c 'case $0 in *.jpg) printf "\xff\xd8\xff\xe0" ;; *) printf MThd ;; esac >"$0" &&
        truncate -s 4G "$0"'
}
make_fifos() { each_file "$1" mkfifo; }
make_loops() {
    each_file "$1" bash -c 'ln -s "$(basename "$0")" "$0"'
    rm -r "$1/BMP" && ln -s BMP "$1/BMP"
}
data_row missing make_missing
if [ ${#as_user[@]} -gt 0 ] || [ "$(id -u)" -ne 0 ]; then
    data_row unreadable make_unreadable "${as_user[@]}"
fi
data_row damaged make_damaged
data_row empty make_empty
data_row huge make_huge
data_row fifos make_fifos
data_row loops make_loops

# --- The settings store ------------------------------------------------------------------------
# Things in the settings file's place that are no file: the saver and the dialog neither wait on
# them nor lose them; the first write sets them aside, says so, and is stored.
store_row() { # store_row NAME MAKE: MAKE PATH puts the thing in place
    local name=$1 make=$2 inode
    fresh "store-$name"
    rm "$(store)"
    "$make" "$(store)"
    inode=$(stat -c %i "$(store)")
    launch -- /s
    check "store $name: the saver runs" wait_for "$trace" 'saver.running' 20
    check "store $name: ... says it set the thing aside" wait_for "$trace" 'settings.set_aside' 1
    local copy
    copy=$(sed -n 's/.*settings.set_aside .* copy=\(.*\)$/\1/p' "$trace")
    check "store $name: ... which is kept whole under another name" \
        test -n "$copy" -a "$(stat -c %i "$copy" 2>/dev/null)" = "$inode"
    check "store $name: ... and stores the first-run settings" wait_for "$trace" 'settings.initialised keys=56' 1
    ended_by_key "store $name"
    check "store $name: the file is whole" store_whole_beside "$copy"
    no_fault_reported "store $name"
}
store_whole_beside() { # the file is whole, and only the copy lies beside it
    [ -f "$(store)" ] && grep -q '^SetReg=2$' "$(store)" &&
        [ -z "$(ls -A "$(dirname "$(store)")" | grep -Evx "GlimmerQ\.ini(\.lock)?|$(basename "$1")")" ]
}
make_folder() { mkdir -p "$1/inside" && echo mine >"$1/inside/kept"; }
make_loop() { ln -s "$(basename "$1")" "$1"; }
# A link to another program's file (a desktop's list of default applications): the link is set
# aside like the things above, and the file it points to keeps every byte.
mimeapps=$'# mine\n[Default Applications]\ntext/html=firefox.desktop\n'
make_foreign_link() { printf '%s' "$mimeapps" >"$home/mimeapps.list" && ln -s "$home/mimeapps.list" "$1"; }
store_row fifo mkfifo
store_row folder make_folder
store_row loop make_loop
store_row foreign-link make_foreign_link
check "store foreign-link: ... and the other program's file is untouched" \
    cmp -s <(printf '%s' "$mimeapps") "$home/mimeapps.list"

# Files of the saver's own that are read and kept: one that starts with a byte-order mark, as some
# editors write it; a link to one kept elsewhere (a dotfile manager's), without the first-run
# marker, so that the first-run settings are written through it.
kept_row() { # kept_row NAME MAKE FLAKES: MAKE PATH changes the settings file
    fresh "store-$1"
    "$2" "$(store)"
    launch -- /s
    check "store $1: the saver runs with $3 flakes" wait_for "$trace" "saver.running flakes=$3 " 20
    ended_by_key "store $1"
    check "store $1: nothing was taken as damaged" \
        test -z "$(grep -E 'settings\.(damaged|set_aside)' "$trace")$(ls "$(dirname "$(store)")" | grep damaged)"
    no_fault_reported "store $1"
}
make_bom() { { printf '\xEF\xBB\xBF'; cat "$1"; } >"$1.new" && mv "$1.new" "$1"; }
make_own_link() {
    mkdir -p "$home/dotfiles" && grep -v '^SetReg=' "$1" >"$home/dotfiles/GlimmerQ.ini" &&
        rm "$1" && ln -s ../../dotfiles/GlimmerQ.ini "$1"
}
kept_row bom make_bom 300
check "store bom: ... and the file is as it was" test "$(head -c 3 "$(store)" | od -An -tx1 | tr -d ' ')" = efbbbf
kept_row own-link make_own_link 2000
check "store own-link: ... the link stays a link to the file, which holds the first-run settings" \
    test -L "$(store)" -a "$(readlink "$(store)")" = ../../dotfiles/GlimmerQ.ini -a \
    "$(grep -c '^SetReg=2$' "$home/dotfiles/GlimmerQ.ini")" -eq 1
if [ ${#as_user[@]} -gt 0 ]; then
    # A file its owner cannot read: for the saver it is damaged; it is kept under another name.
    fresh store-unreadable
    chown -R nobody "$home"
    chmod 000 "$(store)"
    launch "${as_user[@]}" -- /s
    check "store unreadable: the saver runs" wait_for "$trace" 'saver.running' 20
    check "store unreadable: ... sets the file aside" wait_for "$trace" 'settings.set_aside' 1
    ended_by_key "store unreadable"
    check "store unreadable: the user's file is kept" \
        test "$(find "$XDG_CONFIG_HOME/Glimmerfall" -name 'GlimmerQ.ini.damaged-*' -perm 000 | wc -l)" -eq 1
    no_fault_reported "store unreadable"
fi

# --- Killed at random moments -------------------------------------------------------------------
# The saver proper killed at random moments of its start and its run, on an empty store (so that
# some kills fall among the first-run writes) and on a stored one: the settings file is whole, the
# lock is free, the supervisor gives the display back, and the next start runs and
# completes what the killed one left.
if [ "$(id -u)" -eq 0 ] && server start_xorg_dummy; then
    desktop=$(xrandr_screen)
    for run in 0 1 2 3 4 5 6 7; do
        fresh "kill-$run"
        [ $((run % 2)) -eq 0 ] && rm "$(store)"
        launch -- /s
        delay=$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 0.2 + r % 2600 / 1000 }')
        sleep "$delay"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid"
        pid=""
        # A supervisor that started settles once the saver's reports have ended.
        if grep -q 'display.supervisor started=1' "$trace"; then
            check "kill $run: the supervisor settles" wait_for "$trace" 'display.guard ' 10
        fi
        what="kill $run after ${delay} s ($(grep -Eo 'settings.initialised|saver.running' "$trace" | tail -1))"
        check "$what: the display is given back" test "$(xrandr_screen)" = "$desktop"
        check "$what: the lock is free" lock_free
        check "$what: the settings file is whole" store_whole
        trace=$home/next.trace GLIMMERFALL_TRACE=$home/next.trace
        launch -- /s
        check "$what: the next start runs" wait_for "$trace" 'saver.running' 20
        ended_by_key "$what: the next start"
        check "$what: ... with every setting stored" grep -q '^SetReg=2$' "$(store)"
        no_fault_reported "$what"
    done
    export DISPLAY=$xvfb_display
fi

# The dialog killed at random moments of its start, while it writes the first-run settings and
# then what it shows.
for run in 0 1 2 3 4 5; do
    fresh "kill-dialog-$run"
    rm "$(store)"
    launch -- /c
    wait_for "$trace" 'main.mode' 20
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 0.1 + r % 1500 / 1000 }')"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    check "dialog kill $run ($(grep -c 'settings.initialised' "$trace") initialised, $(grep -c 'dialog.write' "$trace") shown): the settings file is whole" store_whole
done

# --- The X server going away ---------------------------------------------------------------------
# The saver (and its supervisor where it switched the display) and the dialog end within seconds,
# by no signal, and without a fault.
x_gone_row() { # x_gone_row NAME SERVER PATTERN [WRAPPER...] -- ARGS: the X server ends once the trace matches
    local name=$1 server=$2 pattern=$3 status
    shift 3
    fresh "x-gone-$name"
    if [ "$server" = xorg ]; then
        rm -f "$XSERVER_WORK/xorg.fd" # the display-number pipe of the one before
        server start_xorg_dummy || return
    else
        server start_xvfb 800x600x24 || return
    fi
    local x=${XSERVER_PIDS[-1]}
    launch "$@"
    wait_for "$trace" "$pattern" 20
    local children supervisor
    children=$(pgrep -P "$pid")
    supervisor=$(sed -n 's/.* display.supervisor started=1 pid=\([0-9]*\)$/\1/p' "$trace")
    kill -TERM "$x"
    wait "$x" 2>/dev/null
    check "x gone $name: the program ends" wait_gone "$pid" 10
    [ -n "$supervisor" ] && check "x gone $name: its supervisor ends too" wait_gone "$supervisor" 10
    kill -KILL $children "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    pid=""
    check "x gone $name: by no signal (status $status)" test "$status" -lt 126
    local left=0 c
    for c in $children; do kill -0 "$c" 2>/dev/null && left=$((left + 1)); done
    check "x gone $name: nothing of it is left ($left)" test "$left" -eq 0
    no_fault_reported "x gone $name"
    unset 'XSERVER_PIDS[-1]'
}
x_gone_row saver-xvfb xvfb 'song.started' -- /s
x_gone_row dialog xvfb 'dialog.write section=System key=FontCD' -- /c
[ "$(id -u)" -eq 0 ] && x_gone_row saver-xorg xorg 'song.started' -- /s
# The feedback program asking, offline (a network namespace of its own with no route), whether
# to open the page.
if [ -n "$feedback" ] && unshare -rn true 2>/dev/null; then
    program=$feedback x_gone_row feedback xvfb 'feedback.connection connected=0' unshare -rn --
fi

summary
