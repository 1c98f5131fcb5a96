#!/usr/bin/env bash
# Helpers for tests that run the real XScreenSaver daemon: it refuses to start savers as root, so
# it runs as an ordinary user that the test creates and removes again. Source xserver.sh and
# lib.sh first, start an X server, then call start_daemon.

DAEMON_USER=""
DAEMON_HOME=""
DAEMON_PID=""
DAEMON_CREATED_USER=0

# make_test_user NAME: creates the user (unless it exists) and a home for it under $1's work.
make_test_user() {
    local name=$1 i
    if ! id "$name" >/dev/null 2>&1; then
        # Another test may hold the password file's lock for a moment.
        for ((i = 0; i < 20; i++)); do
            useradd --no-create-home --shell /usr/sbin/nologin "$name" 2>/dev/null && break
            sleep 0.2
        done
        id "$name" >/dev/null 2>&1 || return 1
        DAEMON_CREATED_USER=1
    fi
    DAEMON_USER=$name
}

remove_test_user() {
    local i
    if [ "$DAEMON_CREATED_USER" -eq 1 ]; then
        # The daemon's helpers may still be on their way out; userdel refuses while they run.
        for ((i = 0; i < 100; i++)); do
            pgrep -u "$DAEMON_USER" >/dev/null || break
            sleep 0.1
        done
        for ((i = 0; i < 20; i++)); do
            userdel "$DAEMON_USER" 2>/dev/null && break
            sleep 0.2
        done
        id "$DAEMON_USER" >/dev/null 2>&1 && echo "could not remove the test user $DAEMON_USER" >&2
        DAEMON_CREATED_USER=0
    fi
}

# start_daemon HOME PROGRAM_LINE [ENV=VALUE...]: runs xscreensaver as the test user with HOME as
# its home, no lock, no fading, and the program line selected: added to the daemon's own list of
# savers just below "programs:", the one line the README asks a user to add. The extra variables
# are passed to the daemon and so to the savers it starts. Waits until the daemon answers.
start_daemon() {
    local home=$1 line=$2 i defaults=/etc/X11/app-defaults/XScreenSaver
    shift 2
    DAEMON_HOME=$home
    mkdir -p "$home"
    {
        printf 'mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n'
        printf 'dpmsEnabled: False\ntimeout: 1:00:00\n'
        printf 'programs:\t\\\n'
        if [ -f "$defaults" ]; then
            printf '\t\t\t\t%s\t\t\\n\\\n' "$line"
            awk '/^\*programs:/ { p = 1; next } p { print; if ($0 !~ /\\$/) exit }' "$defaults"
        else
            printf '\t\t\t\t%s\t\t\\n\n' "$line"
        fi
    } >"$home/.xscreensaver"
    chown -R "$DAEMON_USER" "$home"
    xhost "+si:localuser:$DAEMON_USER" >/dev/null
    runuser -u "$DAEMON_USER" -- env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" "$@" \
        xscreensaver -no-splash >>"$home/daemon.log" 2>&1 &
    DAEMON_PID=$!
    for ((i = 0; i < 100; i++)); do
        daemon_command -time >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "xscreensaver did not start; its log:" >&2
    cat "$home/daemon.log" >&2
    return 1
}

# daemon_command ARGS...: xscreensaver-command as the test user.
daemon_command() {
    runuser -u "$DAEMON_USER" -- env -i DISPLAY="$DISPLAY" HOME="$DAEMON_HOME" \
        xscreensaver-command "$@"
}

stop_daemon() {
    if [ -n "$DAEMON_PID" ]; then
        daemon_command -exit >/dev/null 2>&1 || true
        # runuser waits for the daemon; the daemon's own helpers end with it.
        wait_gone "$DAEMON_PID" 5 || kill "$DAEMON_PID" 2>/dev/null
        wait "$DAEMON_PID" 2>/dev/null
        DAEMON_PID=""
    fi
}

# saver_pid_of_user NAME: the pid of the glimmerfall process the user runs, when there is one.
saver_pid_of_user() {
    pgrep -u "$1" -x glimmerfall | head -n1
}

# wait_ended PID [SECONDS]: true once the process has ended, whether or not its parent (here the
# daemon, not the test) has collected it yet.
wait_ended() {
    local pid=$1 seconds=${2:-10} i state
    for ((i = 0; i < seconds * 20; i++)); do
        state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || return 0
        [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ] && return 0
        sleep 0.05
    done
    return 1
}
