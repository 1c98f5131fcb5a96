#!/usr/bin/env bash
# Helpers of the tests that drive the configuration dialog, "glimmerfall /c", through xdotool:
# the settings file, waiting, clicks at positions given in twips, and starting and ending the
# dialog. The caller sets $program, $work, XDG_CONFIG_HOME and GLIMMERFALL_TRACE.

settings_file() { echo "$XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini"; }

fail() {
    local ini
    ini=$(settings_file)
    echo "FAIL: $*" >&2
    [ -f "$ini" ] && { echo "--- $ini" >&2; cat "$ini" >&2; }
    [ -f "$GLIMMERFALL_TRACE" ] && { echo "--- trace" >&2; cat "$GLIMMERFALL_TRACE" >&2; }
    [ -s "$work/stderr" ] && { echo "--- stderr" >&2; tail -40 "$work/stderr" >&2; }
    exit 1
}

# The value of a key in the settings file; fails when the key is absent.
ini_value() {
    awk -v sec="[$1]" -v key="$2" '
        $0 == sec { insec = 1; next }
        /^\[/ { insec = 0 }
        insec && index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1 }
        END { exit !found }' "$(settings_file)"
}

# Waits up to 5 s for a command to succeed.
poll() {
    local i
    for ((i = 0; i < 100; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
value_is() { [ "$(ini_value "$1" "$2" 2>/dev/null)" == "$3" ]; }
expect_value() {
    poll value_is "$1" "$2" "$3" ||
        fail "$1/$2 is '$(ini_value "$1" "$2" 2>/dev/null)', expected '$3'"
}
traced() { grep -q -- "$1" "$GLIMMERFALL_TRACE" 2>/dev/null; }
expect_traced() { poll traced "$1" || fail "not in the trace: $1"; }

# A visible top-level window whose title matches the regex, or nothing.
window_titled() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

# Starts the dialog and waits for its window; sets $pid, $wid, $win_x and $win_y.
start_dialog() {
    "$program" /c 2>>"$work/stderr" &
    pid=$!
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Glimmerfall Control Box' |
        head -1) || fail "no dialog window"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    win_x=$X win_y=$Y
}

# Clicks at a point given in twips from the dialog's client origin (15 twips = 1 pixel).
click_twips() {
    xdotool mousemove $((win_x + ($1 + 7) / 15)) $((win_y + ($2 + 7) / 15)) click 1
}

# The middle of tab N's caption (0 Settings, 1 Backgound Pics, 2 Music), across.
tab_centre() { echo $((105 + 7995 * (2 * $1 + 1) / 6)); }
show_tab() { click_twips "$(tab_centre "$1")" $((90 + 170)); }

# OK ends the program, with status 0.
close_dialog() {
    local i
    click_twips $((7335 + 382)) $((5745 + 90 + 187))
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && fail "OK did not end the program"
    wait "$pid" || fail "the program ended with status $?"
    pid=""
}

# The key named $1 has just been pressed: it must end the program, with status 0.
key_ended_dialog() {
    local i
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && fail "$1 did not end the dialog"
    wait "$pid" || fail "the program ended with status $? after $1"
    pid=""
}

# Waits for the message box titled $1 over the dialog and closes it with Enter.
dismiss_box() {
    local box
    box=$(timeout 5 xdotool search --sync --onlyvisible --name "^$1\$" | head -1) ||
        fail "no '$1' box"
    xdotool windowfocus --sync "$box" key Return
    poll bash -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null" ||
        fail "the '$1' box stays open"
}
