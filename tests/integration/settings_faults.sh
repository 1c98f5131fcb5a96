#!/usr/bin/env bash
# The settings store when the disk is full or the settings are read-only, with a sound and with a
# damaged settings file: the dialog tells the user once and the trace tells every write, the saver
# runs on its first-run values without claiming to have stored them, and a damaged file is never
# lost. Full disks are small tmpfs mounts filled up, read-only settings are read-only bind mounts:
# the test needs root (which ignores file permissions) and skips without it.
# Usage: settings_faults.sh PROGRAM
# With GLIMMERFALL_SHOTS=<folder> set, screenshots of the message boxes are saved there.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/dialog_lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-faults.XXXXXX")
probe=$work/probe
mkdir -p "$probe"
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$probe" 2>/dev/null; then
    echo "SKIP: mounting a tmpfs needs root"
    rmdir "$probe" "$work"
    exit 77
fi
MOUNTS=("$probe")
pid=""
cleanup() {
    local i
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
        umount "${MOUNTS[i]}" 2>/dev/null || umount -l "${MOUNTS[i]}"
    done
    stop_xservers
    rm -rf "$work"
}
start_xvfb 800x600x24 || { cleanup; exit 1; }
trap cleanup EXIT # after start_xvfb, which sets a trap of its own
export XDG_RUNTIME_DIR=$work/run GLIMMERFALL_DATA_DIR=$work/nodata
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# new_case NAME: a fresh settings folder on a small tmpfs of its own, a fresh trace.
new_case() {
    echo "== $1"
    local root=$work/$1
    mkdir -p "$root"
    mount -t tmpfs -o size=256k tmpfs "$root" || fail "cannot mount a tmpfs"
    MOUNTS+=("$root")
    export XDG_CONFIG_HOME=$root/config GLIMMERFALL_TRACE=$work/$1.trace
    mkdir -p "$XDG_CONFIG_HOME/Glimmerfall"
    : >"$work/stderr"
}
fill_disk() {
    dd if=/dev/zero of="$work/$1/filler" bs=4k 2>/dev/null
    [ "$(df --output=avail "$work/$1" | tail -1)" -eq 0 ] || fail "the disk is not full"
}
make_read_only() {
    local folder=$XDG_CONFIG_HOME/Glimmerfall
    mount --bind "$folder" "$folder" && MOUNTS+=("$folder") &&
        mount -o remount,bind,ro "$folder" || fail "cannot make $folder read-only"
    touch "$folder/x" 2>/dev/null && fail "$folder is still writable"
    return 0
}
shot() { [ -n "${GLIMMERFALL_SHOTS:-}" ] && /usr/bin/import -window root "$GLIMMERFALL_SHOTS/$1.png"; return 0; }
count() { grep -c -- "$1" "$GLIMMERFALL_TRACE"; }
no_box() {
    sleep 1
    [ -z "$(window_titled '^Settings not saved$')" ] || fail "the failure was told twice"
    [ "$(count 'dialog.message title="Settings not saved"')" -eq 1 ] || fail "more than one box"
}
type_flakes() { # type_flakes TEXT: replaces the text of "Number of Snow Flakes"
    click_twips $((915 + 270)) $((4695 + 165))
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
}

initialised_store() {
    printf '[Settings]\nSetReg=2\nFlakes=700\nWind=-2\n[System]\nMessage=Hello there\n' >"$(settings_file)"
}
damaged_bytes=$'[Settings\nFlakes=4321\nMessage=my own words\n\x01\x02'
damaged_store() { printf '%s' "$damaged_bytes" >"$(settings_file)"; }
# The damaged bytes are still on disk: in place, or in the file the trace says holds them.
damaged_kept() {
    local copy
    cmp -s <(printf '%s' "$damaged_bytes") "$(settings_file)" && return 0
    copy=$(sed -n 's/.*settings.set_aside .* copy=\(.*\)$/\1/p' "$GLIMMERFALL_TRACE")
    [ -n "$copy" ] && cmp -s <(printf '%s' "$damaged_bytes") "$copy"
}
# Every copy the trace names exists and holds the damaged bytes.
copies_true() {
    local copy
    while read -r copy; do
        cmp -s <(printf '%s' "$damaged_bytes") "$copy" || fail "the trace names a copy '$copy' that does not hold the file"
    done < <(sed -n 's/.*settings.set_aside .* copy=\(.*\)$/\1/p' "$GLIMMERFALL_TRACE")
}

# run_saver WHY: a first start on a store that takes no writes runs on the first-run values.
run_saver() {
    "$program" /s >>"$work/stderr" 2>&1 &
    pid=$!
    poll traced 'saver.running' || poll traced 'saver.running' || fail "the saver did not run"
    traced "settings.not_stored keys=56 stored=0 why=$1 " || fail "no settings.not_stored why=$1"
    traced 'settings.initialised' && fail "the trace claims the defaults were stored"
    traced 'saver.running flakes=2000 ' || fail "the saver did not run on the first-run values"
    xdotool key a
    poll bash -c "! kill -0 $pid 2>/dev/null" || fail "a key did not end the saver"
    wait "$pid" || fail "the saver ended with status $?"
    pid=""
}

new_case dialog-full-disk
initialised_store
fill_disk dialog-full-disk
before=$(cat "$(settings_file)")
start_dialog
expect_traced 'dialog.write section=Settings key=BG1 value=1 ok=0 why=disk-full detail="No space left on device"'
expect_traced 'dialog.message title="Settings not saved" why=disk-full'
shot dialog-full-disk
dismiss_box 'Settings not saved'
traced 'ok=1' && fail "a write on a full disk was traced as stored"
grep -q 'dialog.write section=Settings key=Flakes value=700 ok=0' "$GLIMMERFALL_TRACE" ||
    fail "the dialog did not show the stored 700 flakes"
type_flakes 9
expect_traced 'key=Flakes value=9 ok=0 why=disk-full'
no_box
[ "$(cat "$(settings_file)")" == "$before" ] || fail "the settings file changed"
rm "$work/dialog-full-disk/filler" # room again: the next change is stored, and says so
xdotool type 8
expect_traced 'key=Flakes value=98 ok=1'
expect_value Settings Flakes 98
expect_value System Message 'Hello there'
close_dialog

new_case dialog-read-only
initialised_store
make_read_only
before=$(cat "$(settings_file)")
start_dialog
expect_traced 'dialog.write section=Settings key=BG1 value=1 ok=0 why=read-only detail="Read-only file system"'
shot dialog-read-only
dismiss_box 'Settings not saved'
click_twips $((4320 + 400)) $((780 + 120)) # "Show Message"
expect_traced 'key=ShowMsg value=0 ok=0 why=read-only'
no_box
traced 'ok=1' && fail "a write to read-only settings was traced as stored"
[ "$(cat "$(settings_file)")" == "$before" ] || fail "the settings file changed"
close_dialog

new_case damaged-full-disk
damaged_store
fill_disk damaged-full-disk
start_dialog
expect_traced 'settings.damaged file='
expect_traced 'key=FontCD' # the load is over
damaged_kept || fail "the damaged settings are gone"
copies_true
expect_traced 'dialog.message title="Settings not saved" why=disk-full'
traced 'settings.initialised' && fail "the trace claims the defaults were stored"
grep -q 'key=Flakes value=2000 ok=0' "$GLIMMERFALL_TRACE" || fail "the dialog does not show the first-run values"
shot damaged-full-disk
dismiss_box 'Settings not saved'
close_dialog
damaged_kept || fail "the damaged settings are gone after the dialog"

new_case damaged-read-only
damaged_store
make_read_only
start_dialog
expect_traced 'settings.kept file='
expect_traced 'dialog.message title="Settings not saved" why=damaged'
traced 'settings.set_aside' && fail "the trace claims a copy"
grep -q 'key=Flakes value=2000 ok=0 why=damaged' "$GLIMMERFALL_TRACE" ||
    fail "the dialog does not show the first-run values"
shot damaged-read-only
dismiss_box 'Settings not saved'
type_flakes 5
expect_traced 'key=Flakes value=5 ok=0 why=damaged'
no_box
close_dialog
cmp -s <(printf '%s' "$damaged_bytes") "$(settings_file)" || fail "the damaged file changed"
run_saver damaged
cmp -s <(printf '%s' "$damaged_bytes") "$(settings_file)" || fail "the saver changed the damaged file"

new_case saver-full-disk
fill_disk saver-full-disk
run_saver disk-full

new_case saver-read-only
make_read_only
run_saver read-only
[ -z "$(ls -A "$XDG_CONFIG_HOME/Glimmerfall")" ] || fail "something was written"

echo "settings faults: all checks passed"
