#!/usr/bin/env bash
# Helpers for tests under a headless sway: it refuses to run as root, so it runs as a user that the
# test creates (make_test_user of daemon.sh), with a runtime folder of its own. Source lib.sh and
# daemon.sh first, then call start_sway.

SWAY_PID=""
SWAY_RUN=""
SWAY_SOCK=""
SWAY_WAYLAND=""
SWAY_HOME=""

# start_sway HOME WxH [ENV=VALUE...]: runs sway as the test user, with one headless output of that
# size, a magenta background on every output, a magenta bar at the top and no XWayland; the extra variables reach
# sway and so every program it starts (`swaymsg exec`, as an idle daemon's command would run).
# Waits until sway answers.
start_sway() {
    local home=$1 size=$2 i
    shift 2
    SWAY_HOME=$home
    SWAY_RUN=$home/run
    mkdir -p "$home/.config/sway" "$SWAY_RUN"
    cat >"$home/.config/sway/config" <<EOF
xwayland disable
output HEADLESS-1 resolution $size position 0 0
output * bg #ff00ff solid_color
default_border none
bar {
    position top
    workspace_buttons no
    status_command while :; do echo status; sleep 60; done
    colors {
        background #ff00ff
        statusline #ff00ff
        separator #ff00ff
    }
}
EOF
    chown -R "$DAEMON_USER" "$home"
    chmod 700 "$SWAY_RUN"
    runuser -u "$DAEMON_USER" -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$SWAY_RUN" \
        XDG_SESSION_TYPE=wayland WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman "$@" sway -c "$home/.config/sway/config" >>"$home/sway.log" 2>&1 &
    SWAY_PID=$!
    for ((i = 0; i < 100; i++)); do
        SWAY_SOCK=$(ls "$SWAY_RUN"/sway-ipc.*.sock 2>/dev/null | head -n1)
        SWAY_WAYLAND=$(cd "$SWAY_RUN" && ls wayland-? 2>/dev/null | head -n1)
        if [ -n "$SWAY_SOCK" ] && [ -n "$SWAY_WAYLAND" ] && sway_msg -t get_version >/dev/null 2>&1
        then
            return 0
        fi
        sleep 0.1
    done
    echo "sway did not start; its log:" >&2
    cat "$home/sway.log" >&2
    return 1
}

stop_sway() {
    if [ -n "$SWAY_PID" ]; then
        sway_msg exit >/dev/null 2>&1
        wait_gone "$SWAY_PID" 5 || kill "$SWAY_PID" 2>/dev/null
        wait "$SWAY_PID" 2>/dev/null
        SWAY_PID=""
    fi
}

# sway_msg ARGS...: swaymsg as the test user.
sway_msg() {
    runuser -u "$DAEMON_USER" -- env -i XDG_RUNTIME_DIR="$SWAY_RUN" SWAYSOCK="$SWAY_SOCK" \
        swaymsg "$@"
}

# as_sway_client COMMAND...: a Wayland client of the session, as the test user.
as_sway_client() {
    runuser -u "$DAEMON_USER" -- env -i PATH=/usr/bin:/bin HOME="$SWAY_HOME" \
        XDG_RUNTIME_DIR="$SWAY_RUN" WAYLAND_DISPLAY="$SWAY_WAYLAND" "$@"
}

# sway_shot FILE [OUTPUT]: a screenshot of every output, or of one, with grim.
sway_shot() {
    local file=$1
    rm -f "$file"
    if [ -n "${2:-}" ]; then
        as_sway_client grim -o "$2" - >"$file"
    else
        as_sway_client grim - >"$file"
    fi
    [ -s "$file" ]
}

# magenta_pixels PNG: how many pixels are exactly the magenta of the background and the bar.
magenta_pixels() {
    /usr/bin/convert "$1" -depth 8 rgb:- | python3 -c '
import sys
px = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(px), 3) if px[i] == 255 and px[i + 1] == 0 and px[i + 2] == 255))'
}

# sway_saver_pid: the saver's process of the test user, if one runs.
sway_saver_pid() { pgrep -u "$DAEMON_USER" -x glimmerfall | head -n1; }
