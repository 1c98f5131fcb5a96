#!/usr/bin/env bash
# The single-instance rule for a user without XDG_RUNTIME_DIR, against what another local user
# can plant in shared folders first: a lock file, world-writable and held shared, at the name in
# /tmp that the saver once used, and a runtime folder of theirs that XDG_RUNTIME_DIR names. Neither
# may stop the saver, and a second "/s" must still end at once. The saver runs as a test user, so
# that the names in /tmp are its own and no other test's.
set -u
saver=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
source "$here/daemon.sh"
[ "$(id -u)" -eq 0 ] || { echo "needs root to make a test user"; exit 77; }
start_xvfb 800x600x24 || exit 1

work=$(mktemp -d)
holders=()
other_made=0
cleanup() {
    local p
    for p in "${holders[@]}" $(pgrep -u gf-etrust -x glimmerfall); do
        kill "$p" 2>/dev/null
    done
    for p in "${holders[@]}"; do wait "$p" 2>/dev/null; done
    [ -n "${planted:-}" ] && rm -f "$planted"
    remove_test_user
    if [ "$other_made" -eq 1 ]; then
        for ((i = 0; i < 20; i++)); do
            userdel gf-etrust-other 2>/dev/null && break
            sleep 0.2
        done
    fi
    stop_xservers
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
# The other user, who plants; made the way make_test_user makes the saver's user.
other_made=0
if ! id gf-etrust-other >/dev/null 2>&1; then
    for ((i = 0; i < 20; i++)); do
        useradd --no-create-home --shell /usr/sbin/nologin gf-etrust-other 2>/dev/null && break
        sleep 0.2
    done
    other_made=1
fi
id gf-etrust-other >/dev/null 2>&1 || { echo "cannot make the test user gf-etrust-other"; exit 1; }
make_test_user gf-etrust || { echo "cannot make the test user gf-etrust"; exit 1; }
xhost "+si:localuser:gf-etrust" >/dev/null
home=$work/home
mkdir -p "$home" "$work/nodata"
chown gf-etrust "$home"

# hold_shared FILE: another user makes FILE, open to all, and holds it with a shared lock.
hold_shared() {
    runuser -u gf-etrust-other -- sh -c 'umask 0; : >>"$1"' sh "$1" || return 1
    runuser -u gf-etrust-other -- sh -c 'exec 9>>"$1"; flock -s 9; exec sleep 600' sh "$1" &
    holders+=($!)
    local i
    for ((i = 0; i < 50; i++)); do
        ! flock -n -x "$1" true && return 0 # held
        sleep 0.1
    done
    return 1
}

# run_saver TRACE [VAR=VALUE...]: the saver with /s as the test user, its home in $home, in the
# background; the extra variables are passed on.
run_saver() {
    local trace=$1
    shift
    runuser -u gf-etrust -- env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" \
        XDG_CONFIG_HOME="$home/config" GLIMMERFALL_DATA_DIR="$work/nodata" \
        GLIMMERFALL_AUDIO_DRIVER=none GLIMMERFALL_TRACE="$trace" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
        LSAN_OPTIONS="${LSAN_OPTIONS:-}" "$@" "$saver" /s >>"$work/saver.log" 2>&1 &
}

# the_rule_holds NAME [VAR=VALUE...]: a first /s runs, a second ends at once as a second instance.
the_rule_holds() {
    local name=$1
    shift
    run_saver "$home/$name-first.trace" "$@"
    check "$name: the saver runs" wait_for "$home/$name-first.trace" 'saver.running' 20
    run_saver "$home/$name-second.trace" "$@"
    local second=$!
    check "$name: a second /s ends at once" wait_gone "$second" 10
    check "$name: ... as a second instance" grep -q 'main.second_instance' \
        "$home/$name-second.trace"
    local p
    for p in $(pgrep -u gf-etrust -x glimmerfall); do kill -TERM "$p"; done
    for p in $(pgrep -u gf-etrust -x glimmerfall); do wait_gone "$p" 10; done
}

echo "== a lock file planted at the old name in /tmp"
planted=/tmp/glimmerfall-$(id -u gf-etrust).lock
rm -f "$planted" # the test user's own name, left by an earlier run of this test
check "another user holds the planted file" hold_shared "$planted"
the_rule_holds tmp
check "the planted file is left as it was" test "$(stat -c %U "$planted")" = gf-etrust-other

echo "== XDG_RUNTIME_DIR names a folder of another user's, open to all, with a held lock in it"
hostile=$work/hostile-run
mkdir -m 777 "$hostile"
chown gf-etrust-other "$hostile"
check "another user holds the lock in their folder" hold_shared "$hostile/glimmerfall.lock"
the_rule_holds runtime XDG_RUNTIME_DIR="$hostile"

echo "== the user's own runtime folder is used when there is one"
mkdir -m 700 "$work/run"
chown gf-etrust "$work/run"
the_rule_holds own XDG_RUNTIME_DIR="$work/run"
check "the lock lies in the runtime folder" test -f "$work/run/glimmerfall.lock"

summary
