#!/usr/bin/env bash
# The Debian package: built, checked by lintian and the desktop's validators, installed with
# dpkg, its saver started by the real XScreenSaver daemon from the installed path with its data
# found without any environment variable, then purged with nothing left behind.
set -u
source_dir=$1
package_build=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xserver.sh"
source "$here/lib.sh"
source "$here/daemon.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root: it installs the package"
    exit 77
fi
if dpkg-query -W -f='${Status}' glimmerfall 2>/dev/null | grep -q 'ok installed'; then
    echo "a glimmerfall package is installed on this machine already: not touching it"
    exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
installed=0
cleanup() {
    stop_daemon
    stop_xservers
    remove_test_user
    [ "$installed" -eq 1 ] && dpkg --purge glimmerfall >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

echo "== the package"
deb=$(bash "$source_dir/scripts/package.sh" "$package_build" | tail -n1)
check "it is built ($deb)" test -f "$deb"
[ -f "$deb" ] || { summary; exit 1; }
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
sed 's/^/    /' "$work/lintian.txt"
check "lintian reports no error" bash -c "! grep -q '^E:' '$work/lintian.txt'"
dpkg-deb -f "$deb" Depends Recommends Description >"$work/control.txt"
check "its dependencies are computed from the binaries" \
    grep -Eq '^Depends:.*libc6.*libqt6gui6.*' "$work/control.txt"
check "... FluidSynth among them" grep -q 'libfluidsynth3' "$work/control.txt"
check "a SoundFont and the fonts are recommended" \
    grep -Eq '^Recommends:.*soundfont.*fonts-wine' "$work/control.txt"
check "it describes itself" grep -q '^ It runs full screen on its own' "$work/control.txt"
check "it needs no maintainer scripts" \
    bash -c "! dpkg-deb -I '$deb' | grep -Eq ' (pre|post)(inst|rm) '"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents.txt"
for path in /usr/bin/glimmerfall /usr/libexec/glimmerfall/feedback \
    /usr/libexec/xscreensaver/glimmerfall \
    /usr/share/glimmerfall/BMP/scene1.jpg /usr/share/glimmerfall/Music/midi1.mid \
    /usr/share/glimmerfall/midi1.mid /usr/share/xscreensaver/config/glimmerfall.xml \
    /usr/share/applications/screensavers/glimmerfall.desktop \
    /usr/share/applications/glimmerfall.desktop /usr/share/man/man6/glimmerfall.6.gz \
    /usr/share/doc/glimmerfall/copyright /usr/share/doc/glimmerfall/changelog.gz; do
    check "it holds $path" grep -qx "$path" "$work/contents.txt"
done
for size in 16 24 32 48 64 128 256; do
    check "it holds the ${size} px icon" \
        grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/glimmerfall.png" "$work/contents.txt"
done
check "it holds AppStream metainfo" grep -Eq '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/contents.txt"
check "the feedback program stays off the PATH" bash -c "! grep -q '^/usr/bin/feedback' '$work/contents.txt'"
check "it suggests only daemons Debian has" \
    bash -c "dpkg-deb -f '$deb' Suggests | grep -qx 'xscreensaver | mate-screensaver'"

dpkg-deb -x "$deb" "$work/root"
check "the daemons' folder of hacks links to the program" \
    test "$(readlink "$work/root/usr/libexec/xscreensaver/glimmerfall")" = ../../bin/glimmerfall
check "the screen savers' entry runs it from there" grep -qx \
    'Exec=/usr/libexec/xscreensaver/glimmerfall --root' \
    "$work/root/usr/share/applications/screensavers/glimmerfall.desktop"
check "desktop-file-validate accepts the launcher" \
    desktop-file-validate "$work/root/usr/share/applications/glimmerfall.desktop"
check "... and the screen-saver entry" \
    desktop-file-validate "$work/root/usr/share/applications/screensavers/glimmerfall.desktop"
check "appstreamcli accepts the metainfo" \
    appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
check "XScreenSaver's descriptor names the saver and its --root command" python3 - \
    "$work/root/usr/share/xscreensaver/config/glimmerfall.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "glimmerfall", root.attrib
assert root.find("command").get("arg") == "--root"
assert root.find("_description").text.strip()
PY
for size in 16 24 32 48 64 128 256; do
    check "the ${size} px icon is ${size} x ${size}" test "$(identify -format '%wx%h' \
        "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/glimmerfall.png")" = "${size}x${size}"
done
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \
    "$work/root/usr/share/man/man6/glimmerfall.6.gz" 2>&1 >/dev/null)
check "the manual page formats without a warning" test -z "$man_warnings"
[ -n "$man_warnings" ] && echo "$man_warnings"

echo "== installed with dpkg, run by the daemon"
check "dpkg installs it" dpkg -i "$deb"
installed=1
start_xvfb 1024x768x24 || exit 1
trap cleanup EXIT # start_xvfb set a trap of its own
make_test_user glimmerfall-pkg || { echo "cannot create the test user"; exit 1; }
mkdir -p "$work/home/.config/Glimmerfall"
initialised_settings 0 >"$work/home/.config/Glimmerfall/GlimmerQ.ini"
trace=$work/home/installed.trace
# Only the trace is set: the daemon's environment holds nothing that points at the data.
# The line the README gives a user, with the name XScreenSaver shows.
start_daemon "$work/home" "\"Glimmerfall\" glimmerfall --root" GLIMMERFALL_TRACE="$trace" || exit 1
daemon_command -activate >/dev/null
check "the daemon starts the installed saver in hack mode" wait_for "$trace" 'main.mode mode=hack' 15
check "its snow falls" wait_for "$trace" 'saver.running flakes=2000' 30
pid=$(saver_pid_of_user "$DAEMON_USER")
check "it runs from its installed path" test "$(readlink "/proc/${pid:-0}/exe")" = /usr/bin/glimmerfall
check "it finds its data by itself" grep -q 'saver.load data=/usr/share/glimmerfall/' "$trace"
check "... and shows the first scene from there" \
    grep -q 'scene.loaded scene=1 file=/usr/share/glimmerfall/BMP/scene1.jpg' "$trace"
daemon_command -deactivate >/dev/null
check "the daemon ends it" wait_ended "${pid:-0}" 10
stop_daemon
# A copy of the program away from /usr/bin has no ../share/glimmerfall beside it: it falls back on
# the data folder fixed when it was built.
mkdir -p "$work/elsewhere"
cp /usr/bin/glimmerfall "$work/elsewhere/"
env -i DISPLAY="$DISPLAY" HOME="$work/home" GLIMMERFALL_TRACE="$work/elsewhere.trace" \
    "$work/elsewhere/glimmerfall" --root >/dev/null 2>&1 &
pid=$!
check "a copy elsewhere finds the installed data" \
    wait_for "$work/elsewhere.trace" 'saver.load data=/usr/share/glimmerfall/' 30
kill -TERM "$pid"
wait_gone "$pid" 10

echo "== a fresh account adds it to XScreenSaver's programs"
rm -f "$work/home/.xscreensaver"
chown -R "$DAEMON_USER" "$work/home"
as_user() { runuser -u "$DAEMON_USER" -- env -i PATH=/usr/bin:/bin HOME="$work/home" "$@"; }
as_user glimmerfall --add-to-xscreensaver >"$work/add.out" 2>&1
check "the file is made from the daemon's defaults" grep -q '^timeout:' "$work/home/.xscreensaver"
check "... with the named line first in its programs" bash -c \
    "grep -A1 '^programs:' '$work/home/.xscreensaver' | grep -q '\"Glimmerfall\"  glimmerfall --root'"
check "... and the daemon's own hacks after it" grep -q 'maze --root' "$work/home/.xscreensaver"
cp "$work/home/.xscreensaver" "$work/made"
as_user glimmerfall --add-to-xscreensaver >"$work/again.out" 2>&1
check "a second run changes nothing" cmp -s "$work/made" "$work/home/.xscreensaver"
check "... and says so" grep -q 'already' "$work/again.out"
# The file with settings of the user's own and the old unnamed line.
sed -e 's/^timeout:.*/timeout:\t\t0:42:00/' -e '/"Glimmerfall"/d' \
    -e 's/^\(programs:.*\)$/\1\n\t\t\t\tglimmerfall --root --music\t\t\\n\\/' \
    "$work/made" >"$work/home/.xscreensaver"
cp "$work/home/.xscreensaver" "$work/users"
as_user glimmerfall --add-to-xscreensaver >/dev/null 2>&1
diff "$work/users" "$work/home/.xscreensaver" >"$work/added.diff"
check "an unnamed line gets the name, and nothing else changes" \
    test "$(grep -c '^[<>]' "$work/added.diff")" = 2
check "... the name on that line" \
    grep -q '^> .*"Glimmerfall"  glimmerfall --root --music' "$work/added.diff"
check "the old file is kept as .bak" cmp -s "$work/users" "$work/home/.xscreensaver.bak"
# The daemon takes the file it did not write: the entry is the first of its programs.
sed -i -e 's/^mode:.*/mode:\t\tone/' -e 's/^lock:.*/lock:\t\tFalse/' \
    -e 's/^splash:.*/splash:\t\tFalse/' "$work/home/.xscreensaver"
echo 'selected:	0' >>"$work/home/.xscreensaver"
chown -R "$DAEMON_USER" "$work/home"
rm -f "$trace"
runuser -u "$DAEMON_USER" -- env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work/home" \
    GLIMMERFALL_TRACE="$trace" xscreensaver -no-splash >>"$work/home/daemon.log" 2>&1 &
DAEMON_PID=$!
for _ in $(seq 100); do daemon_command -time >/dev/null 2>&1 && break; sleep 0.1; done
daemon_command -activate >/dev/null
check "the daemon runs the entry from the file it was given" \
    wait_for "$trace" 'main.mode mode=hack' 15
daemon_command -deactivate >/dev/null
stop_daemon

echo "== MATE's screen saver runs it"
# In the test user's session bus: the theme chosen, the daemon started, then driven by files.
cat >"$work/mate.sh" <<MATE
#!/bin/bash
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['screensavers-glimmerfall']"
gsettings set org.mate.screensaver lock-enabled false
mate-screensaver --no-daemon >"$work/home/mate.log" 2>&1 &
for _ in \$(seq 100); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
mate-screensaver-command --activate
touch "$work/home/active"
while [ ! -e "$work/home/deactivate" ]; do sleep 0.1; done
mate-screensaver-command --deactivate
while [ ! -e "$work/home/stop" ]; do sleep 0.1; done
kill %1
MATE
chmod 755 "$work/mate.sh"
chown -R "$DAEMON_USER" "$work/home"
runuser -u "$DAEMON_USER" -- env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work/home" \
    dbus-run-session -- "$work/mate.sh" >"$work/mate.out" 2>&1 &
mate_session=$!
for _ in $(seq 300); do [ -e "$work/home/active" ] && break; sleep 0.1; done
# Found by its whole command line: a saver the XScreenSaver daemon ran above may still be on its
# way out.
pid=""
for _ in $(seq 300); do
    pid=$(pgrep -u "$DAEMON_USER" -f '^/usr/libexec/xscreensaver/glimmerfall --root$' | head -n1)
    [ -n "$pid" ] && break
    sleep 0.1
done
check "it starts the saver from the daemons' folder (${pid:-none})" test -n "$pid"
sleep 2
import -window root "$work/mate-a.png"
sleep 1
import -window root "$work/mate-b.png"
changed=$(/usr/bin/compare -metric AE "$work/mate-a.png" "$work/mate-b.png" null: 2>&1 | cut -d' ' -f1)
check "its snow moves on the screen ($changed pixels)" test "${changed%.*}" -gt 500
touch "$work/home/deactivate"
check "deactivation ends it" wait_ended "${pid:-0}" 10
touch "$work/home/stop"
wait "$mate_session" 2>/dev/null
check "MATE found a command to run" bash -c "! grep -q 'No command set' '$work/home/mate.log'"

echo "== purged, nothing is left behind"
check "dpkg purges it" dpkg --purge glimmerfall
installed=0
left=$(while read -r path; do [ -e "$path" ] && [ ! -d "$path" ] && echo "$path"; done \
    <"$work/contents.txt")
check "no file of the package remains" test -z "$left"
left=$(find /usr /etc -path '*glimmerfall*' 2>/dev/null)
check "no glimmerfall path remains under /usr or /etc" test -z "$left"
[ -n "$left" ] && echo "$left"

summary
