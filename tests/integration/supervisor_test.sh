#!/usr/bin/env bash
# The full-screen saver's job under every fatal signal, Ctrl+\ and Ctrl+Z typed in its terminal,
# the record that lets a start repair what a dead run left, and grabs that another client holds.
# Each time the display must end at the user's mode and the next run must take that as the
# user's mode again.
# Usage: supervisor_test.sh SAVER X11_PROBE
set -u
saver=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
start_xorg_dummy || exit 1
work=$XSERVER_WORK
saver_environment "$work" "$work/nodata" # no scene or song files: the built-in picture stays
: >"$work/saver.err"
initialised_settings 0 | sed 's/^Flakes=.*/Flakes=300/' >"$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"
record=$XDG_RUNTIME_DIR/glimmerfall-display-$DISPLAY.record
desktop="1024x768 1024x768@60.00"
saver_mode="800x600 800x600@85.06"
pid=""
holder=""
slow=""
cleanup() {
    [ -n "$slow" ] && kill -CONT "$slow" 2>/dev/null
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$holder" ] && kill -TERM "$holder" 2>/dev/null
    stop_xservers
}
trap cleanup EXIT

# launch TRACE: starts the saver as a shell starts a job, in a process group of its own, with every
# signal at its default (a script's background job ignores SIGINT and SIGQUIT, Python SIGPIPE and
# SIGXFSZ, and the saver would inherit that).
launch() {
    rm -f "$1"
    GLIMMERFALL_TRACE=$1 python3 -c '
import os, signal, sys
for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE, signal.SIGXFSZ):
    signal.signal(s, signal.SIG_DFL)
os.setpgid(0, 0)
os.execv(sys.argv[1], sys.argv[1:])' "$saver" /s 2>>"$work/saver.err" &
    pid=$!
}

# settled TRACE: the saver has ended and its supervisor has done its part.
settled() {
    wait_gone "$pid" 10 && wait_for "$1" 'display.guard ' 10
}

# finish TRACE: after the saver was told to end: waits for it and its supervisor, and kills a saver
# that is still there (the checks that follow then fail).
finish() {
    local ok=0
    settled "$1" || { ok=1; kill -KILL "$pid"; }
    wait "$pid" 2>/dev/null
    pid=""
    return $ok
}

# normal_run WHAT: one more run takes 1024 x 768 as the user's mode, and a key gives it back.
normal_run() {
    local trace=$work/normal.trace
    launch "$trace"
    if ! wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20; then
        check "$1, the next run: starts" false
        kill -KILL "$pid"
        return
    fi
    check "$1, the next run: the user's mode is 1024 x 768" \
        grep -q 'display.catalogue count=12 current=0' "$trace"
    xdotool key a
    finish "$trace"
    check "$1, the next run: restores it itself" grep -q 'display.restore index=0 ok=1' "$trace"
    check "$1, the next run: the display is back" test "$(xrandr_screen)" = "$desktop"
    check "$1, the next run: no record is left" test ! -e "$record"
}

# --- Every signal that ends a process, sent to the saver's whole job ---------------------------
for sig in QUIT USR1 USR2 ALRM PIPE XCPU VTALRM PROF SYS KILL TERM INT HUP; do
    trace=$work/$sig.trace
    launch "$trace"
    if ! wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20; then
        check "SIG$sig: the saver runs" false
        kill -KILL "$pid"
        continue
    fi
    check "SIG$sig: the saver runs at 800 x 600" test "$(xrandr_screen)" = "$saver_mode"
    check "SIG$sig: its switch is recorded" grep -q "^switched	1$" "$record"
    kill -s "$sig" -- "-$pid"
    check "SIG$sig to the job: the saver ends and the supervisor settles" settled "$trace" ||
        kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    check "SIG$sig to the job: the display is back at 1024 x 768" test "$(xrandr_screen)" = "$desktop"
    check "SIG$sig to the job: the record is gone" test ! -e "$record"
    normal_run "SIG$sig"
done

# --- Ctrl+\ and Ctrl+Z typed in the saver's terminal --------------------------------------------
# in_terminal TRACE KEY: runs the saver as the foreground job of a terminal of its own and types
# KEY there once it runs; prints how it ended.
in_terminal() {
    rm -f "$1"
    GLIMMERFALL_TRACE=$1 python3 - "$saver" "$1" "$2" <<'PY'
import os, pty, select, signal, sys, time
saver, trace, key = sys.argv[1], sys.argv[2], sys.argv[3]
child, terminal = pty.fork()
if child == 0:
    for s in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(s, signal.SIG_DFL)
    os.execv(saver, [saver, "/s"])
deadline = time.time() + 20
while time.time() < deadline:
    try:
        if "saver.grab keyboard=1 pointer=1" in open(trace).read():
            break
    except OSError:
        pass
    time.sleep(0.05)
os.write(terminal, key.encode())
end = time.time() + 10
status = None
while time.time() < end and status is None:
    try:
        if select.select([terminal], [], [], 0)[0]:
            os.read(terminal, 4096)  # keep the terminal drained
    except OSError:
        pass
    done, status_word = os.waitpid(child, os.WNOHANG | os.WUNTRACED)
    if done:
        status = status_word
    else:
        time.sleep(0.05)
if status is None:
    os.kill(child, 9)
    print("hung")
elif os.WIFSTOPPED(status):
    os.kill(child, 9)
    print("stopped")
elif os.WIFSIGNALED(status):
    print("signal", os.WTERMSIG(status))
else:
    print("exit", os.WEXITSTATUS(status))
PY
}

trace=$work/ctrl-backslash.trace
how=$(in_terminal "$trace" $'\x1c' 2>>"$work/saver.err" <&-)
check "Ctrl+\\: the saver ends by SIGQUIT ($how)" test "$how" = "signal 3"
check "Ctrl+\\: the supervisor settles" wait_for "$trace" 'display.guard restore=1 ok=1' 10
check "Ctrl+\\: the display is back at 1024 x 768" test "$(xrandr_screen)" = "$desktop"
normal_run "Ctrl+\\"

trace=$work/ctrl-z.trace
how=$(in_terminal "$trace" $'\x1a' 2>>"$work/saver.err" <&-)
check "Ctrl+Z: the saver ends instead of stopping ($how)" test "$how" = "exit 0"
check "Ctrl+Z: ... giving the display back itself" grep -q 'display.restore index=0 ok=1' "$trace"
check "Ctrl+Z: ... traced as an end" grep -q 'saver.end cause=signal' "$trace"
check "Ctrl+Z: the display is back at 1024 x 768" test "$(xrandr_screen)" = "$desktop"
check "Ctrl+Z: the input is free" test "$("$probe" grab)" = free
wait_for "$trace" 'display.guard ' 10
normal_run "Ctrl+Z"

# --- The record: the saver and its supervisor both gone before the display was given back -------
# A record taken while a saver ran, put back once its run is over, with the screen left at the
# saver's mode: what a supervisor killed with its saver leaves.
trace=$work/recorded.trace
launch "$trace"
wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20
check "record: it is the user's alone" test "$(stat -c %a "$record")" = 600
cp "$record" "$work/left.record"
xdotool key a
finish "$trace"
check "record: a good restore removes it" test ! -e "$record"
xrandr --output DUMMY0 --mode 800x600 --rate 85
check "record: the screen is left at 800 x 600" test "$(xrandr_screen)" = "$saver_mode"
cp "$work/left.record" "$record"
trace=$work/repair.trace
launch "$trace"
check "record: the next start puts the recorded mode back first" \
    wait_for "$trace" 'display.repair restore=1 ok=1' 20
check "record: ... before it lists the modes" \
    test "$(grep -o -m1 -E 'display\.(repair|catalogue)' "$trace")" = display.repair
check "record: ... and takes 1024 x 768 as the user's mode" \
    wait_for "$trace" 'display.catalogue count=12 current=0' 10
wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20
xdotool key a
finish "$trace"
check "record: the display ends at 1024 x 768" test "$(xrandr_screen)" = "$desktop"

# A supervisor slower than the next run: held up (SIGSTOP) while its saver is killed and a new run
# starts. The new run repairs from the record and switches; the old supervisor, let go, sees the
# newer run's record and leaves that run's display alone.
trace=$work/slow.trace
launch "$trace"
wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20
slow=$(sed -n 's/.* display.supervisor started=1 pid=\([0-9]*\)$/\1/p' "$trace")
[ -n "$slow" ] && kill -STOP "$slow"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
check "slow supervisor: the screen is left at 800 x 600" test "$(xrandr_screen)" = "$saver_mode"
launch "$work/after-slow.trace"
check "slow supervisor: the next start repairs from the record" \
    wait_for "$work/after-slow.trace" 'display.repair restore=1 ok=1' 20
wait_for "$work/after-slow.trace" 'saver.grab keyboard=1 pointer=1' 20
[ -n "$slow" ] && kill -CONT "$slow"
check "slow supervisor: let go, it leaves the newer run alone" \
    wait_for "$trace" 'display.guard restore=0 why=newer-run' 10
check "slow supervisor: the newer run keeps its mode" test "$(xrandr_screen)" = "$saver_mode"
check "slow supervisor: it ends" wait_gone "${slow:-0}" 10
xdotool key a
finish "$work/after-slow.trace"
check "slow supervisor: the newer run ends at 1024 x 768" test "$(xrandr_screen)" = "$desktop"

# A mode the user chose since the dead run is theirs: the record goes, the mode stays.
xrandr --output DUMMY0 --mode 640x480
cp "$work/left.record" "$record"
trace=$work/changed.trace
launch "$trace"
check "record, the user's own mode since: nothing is put back" \
    wait_for "$trace" 'display.repair restore=0 why=changed' 20
check "record, the user's own mode since: ... the saver starts from it" \
    wait_for "$trace" 'display.catalogue count=12 current=[1-9]' 10
wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20
xdotool key a
finish "$trace"
check "record, the user's own mode since: it stays" test "$(xrandr_screen)" = "640x480 640x480@59.94"
xrandr --output DUMMY0 --mode 1024x768

# A link in the record's place is replaced, never written through.
echo "not the saver's" >"$work/target"
ln -s "$work/target" "$record"
trace=$work/link.trace
launch "$trace"
wait_for "$trace" 'saver.grab keyboard=1 pointer=1' 20
check "record: a link in its place leaves the linked file alone" \
    test "$(cat "$work/target")" = "not the saver's"
check "record: ... and becomes a file of the saver's" test -f "$record" -a ! -L "$record"
xdotool key a
finish "$trace"

# --- Another client holds the grabs -------------------------------------------------------------
for held in both pointer keyboard; do
    "$probe" hold "$held" >"$work/holder.out" &
    holder=$!
    wait_for "$work/holder.out" '^held$' 10
    trace=$work/held-$held.trace
    before=$(wc -l <"$work/saver.err")
    launch "$trace"
    check "grabs held ($held): the saver gives up and ends" wait_gone "$pid" 15 || kill -KILL "$pid"
    wait "$pid"
    status=$?
    pid=""
    check "grabs held ($held): ... with status 0 ($status)" test "$status" -eq 0
    case $held in
    both) want='keyboard=0 pointer=0' ;;
    pointer) want='keyboard=1 pointer=0' ;;
    keyboard) want='keyboard=0 pointer=1' ;;
    esac
    check "grabs held ($held): the trace says which it had" \
        grep -q "saver.grab $want why=held-by-another" "$trace"
    check "grabs held ($held): ... and why it ended" grep -q 'saver.end cause=no-input' "$trace"
    check "grabs held ($held): standard error says so" \
        grep -q 'another program holds the' <(tail -n "+$((before + 1))" "$work/saver.err")
    check "grabs held ($held): the display is back" wait_for "$trace" 'display.guard ' 10
    check "grabs held ($held): ... at 1024 x 768" test "$(xrandr_screen)" = "$desktop"
    check "grabs held ($held): no saver window is left" \
        test -z "$(xdotool search --name '^Snow$' 2>/dev/null)"
    kill -TERM "$holder"
    wait "$holder" 2>/dev/null
    holder=""
done

# A menu that lets go within the moment the saver waits: the saver gets both grabs, and a key ends
# it.
"$probe" hold both >"$work/holder.out" &
holder=$!
wait_for "$work/holder.out" '^held$' 10
trace=$work/menu.trace
launch "$trace"
wait_for "$trace" 'saver.placed' 20
kill -TERM "$holder"
wait "$holder" 2>/dev/null
holder=""
check "grabs let go soon: the saver takes both" wait_for "$trace" 'saver.grab keyboard=1 pointer=1$' 10
xdotool key a
check "grabs let go soon: a key ends it" finish "$trace"
check "grabs let go soon: the display is back" test "$(xrandr_screen)" = "$desktop"

faults=$(grep -Ec 'ERROR: AddressSanitizer|runtime error:' "$work/saver.err")
check "no run reports a fault ($faults)" test "$faults" -eq 0
summary
