#!/usr/bin/env bash
# The Windows release under Wine, judged by what it installed and removed: packaging/windows/build.sh
# makes the installer and the zip from the build tree, signed with a certificate made for this run;
# an older installer, then this one over it (the settings kept); every file, shortcut, Add/Remove
# value and the screen saver read back; the installed saver run from its Start-menu entries; the
# installer driven through its pages once (the Finish page opening the Screen Saver settings); the
# uninstaller driven through its pages (feedback.exe from the install folder, online and offline),
# and silently (nothing started); after each, nothing left but the settings and the earlier saver
# back. With GLIMMERFALL_SCREENSHOTS=<folder> set, the uninstaller's page is saved there as
# uninstaller-wine.png. Wine reports every process as elevated, so per-user installs are asked for
# with /CurrentUser and one install without it checks the all-users layout.
# Usage: installer_test.sh BUILD_DIR WINEPREFIX WINDOW_PROBE OFFLINE_WININET_DLL WEB_HOST
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
build=$1
PROBE=$3
offline_dll=$4
address="http://$5/feedback.htm"
wine_test_begin "$2" xorg || exit 1
unset GLIMMERFALL_DATA_DIR
record_browser

desktop='HKCU\Control Panel\Desktop'
settings='HKCU\Software\VB and VBA Program Settings\GlimmerQ'
user_entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmerfall'
all_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmerfall'
remembered='HKCU\Software\Glimmerfall'

# reg_value KEY NAME: the value's data as text; fails when it is absent.
reg_value() {
    local out
    out=$(wine reg query "$1" /v "$2" 2>/dev/null) || return 1
    out=${out//$'\r'/}
    grep -q "^    $2    REG_" <<<"$out" || return 1
    sed -n "s/^    $2    REG_[A-Z_]*    //p; s/^    $2    REG_[A-Z_]*\$//p" <<<"$out"
}
value_is() { [ "$(reg_value "$1" "$2")" == "$3" ] || { echo "  $1 $2 is '$(reg_value "$1" "$2")', expected '$3'"; return 1; }; }
value_absent() { ! reg_value "$1" "$2" >/dev/null; }
key_absent() { ! wine reg query "$1" >/dev/null 2>&1; }
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# within SECONDS COMMAND...: true once the command is.
within() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
gone() { [ ! -e "$1" ]; }
shows() { probe client "$1" >/dev/null; } # a window with this title is up (within 10 s)
same_file() { [ -e "$1" ] && [ "$(realpath "$1")" == "$(realpath "$2")" ]; }

echo "== the release: signed installer and portable zip"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Glimmerfall test signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$WORK/key.pem" -out "$WORK/cert.pem" \
    >/dev/null 2>&1
GLIMMERFALL_SIGN_CERT=$WORK/cert.pem GLIMMERFALL_SIGN_KEY=$WORK/key.pem \
    bash "$here/../../packaging/windows/build.sh" "$build" "$WORK/release" >"$WORK/release.out"
bash "$here/../../packaging/windows/build.sh" "$build" "$WORK/older" 1.14 >"$WORK/older.out"
version=$(sed -n 's/^!define PRODUCT_VERSION "\(.*\)"$/\1/p' "$build/packaging/windows/identity.nsh")
setup=$WORK/release/glimmerfall-$version-setup.exe
older=$WORK/older/glimmerfall-1.14-setup.exe
zip=$WORK/release/glimmerfall-$version-portable.zip
check "version $version, as the About box says (v 1.15)" [ "$version" == 1.15 ]
check "the installer and the zip are made" [ -s "$setup" -a -s "$zip" -a -s "$older" ]
signed() { osslsigncode verify -CAfile "$WORK/cert.pem" -in "$1" 2>&1 | grep -q '^Signature verification: ok'; }
check "the installer's signature verifies" signed "$setup"
unzip -q "$zip" -d "$WORK/portable"
# The data folder as the tree has it (BMP\, Music\, midi1.mid), the programs and the read-me.
expected_files=$( (printf '%s\n' glimmerfall.scr feedback.exe README.txt
    cd "$here/../../data" && find . -type f | sed 's|^\./||') | sort)
check "the zip holds the programs, the data folder and a read-me" \
    [ "$(cd "$WORK/portable/Glimmerfall" && find . -type f | sed 's|^\./||' | sort)" == "$expected_files" ]
for program in glimmerfall.scr feedback.exe; do
    check "its $program is signed" signed "$WORK/portable/Glimmerfall/$program"
    check "its $program has no debug sections" \
        bash -c "! x86_64-w64-mingw32-objdump -h '$WORK/portable/Glimmerfall/$program' | grep -q '\.debug'"
    strings -el "$WORK/portable/Glimmerfall/$program" >"$WORK/$program.strings"
    check "its $program's version resource says Quellon, $version" bash -c \
        "grep -A1 -x CompanyName '$WORK/$program.strings' | grep -qx Quellon &&
         grep -A1 -x ProductVersion '$WORK/$program.strings' | grep -qx '$version'"
done
strings -el "$setup" >"$WORK/setup.strings"
check "the installer's version resource says Quellon, $version" bash -c \
    "grep -A1 -x CompanyName '$WORK/setup.strings' | grep -qx Quellon &&
     grep -A1 -x ProductVersion '$WORK/setup.strings' | grep -qx '$version'"

# The places an install writes to, listed before anything is installed.
localappdata=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
programs=$(unix_path "$localappdata\\Programs")
user_menu=$(unix_path "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
common_menu=$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
program_files=$(unix_path 'C:\Program Files')
snapshot() { find "$programs" "$user_menu" "$common_menu" "$program_files" 2>/dev/null | sort; }
mkdir -p "$programs" # the usual per-user programs folder, shared with other programs
snapshot >"$WORK/before"
nothing_left() {
    snapshot >"$WORK/after"
    diff "$WORK/before" "$WORK/after" >"$WORK/left" && key_absent "$user_entry" &&
        key_absent "$all_entry" && key_absent "$remembered" ||
        { sed 's/^/  left: /' "$WORK/left"; return 1; }
}

echo "== install 1.14, change a setting, then install $version over it"
# The prefix's own screen saver values, put back for the tests after this one.
prefix_saver=$(reg_value "$desktop" SCRNSAVE.EXE) && had_saver=1 || had_saver=0
prefix_active=$(reg_value "$desktop" ScreenSaveActive) && had_active=1 || had_active=0
wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\system32\before.scr' /f >/dev/null 2>&1
wine reg add "$desktop" /v ScreenSaveActive /d 0 /f >/dev/null 2>&1
wine "$older" /S /CurrentUser >/dev/null 2>&1
check "1.14 is installed" value_is "$user_entry" DisplayVersion 1.14
{
    initialised_settings 0
    printf '%s\n' "[Settings]" "Flakes=3000"
} | settings_import
wine "$setup" /S /CurrentUser >/dev/null 2>&1
install_win="$localappdata\\Programs\\Glimmerfall"
install=$(unix_path "$install_win")
check "$version is installed over it" value_is "$user_entry" DisplayVersion "$version"
check "the changed setting is kept" value_is "$settings\\Settings" Flakes 3000
check "every file is installed, with the release's contents" bash -c "
    [ \"\$(cd '$install' && find . -type f | sed 's|^\./||' | sort)\" == \"\$(printf '%s\n' '$expected_files' uninstall.exe | grep -vx README.txt | sort)\" ] &&
    for f in \$(cd '$install' && find . -type f ! -name uninstall.exe); do cmp -s '$install'/\$f '$WORK/portable/Glimmerfall'/\$f || exit 1; done"
check "the uninstaller is signed" signed "$install/uninstall.exe"
size=$(reg_value "$user_entry" EstimatedSize)
kib=$(du -sk --apparent-size "$install" | cut -f1)
for value in "DisplayName Glimmerfall" "Publisher Quellon" "InstallLocation $install_win" \
    "DisplayIcon $install_win\\glimmerfall.scr,0" "UninstallString \"$install_win\\uninstall.exe\"" \
    "QuietUninstallString \"$install_win\\uninstall.exe\" /S" "NoModify 0x1" "NoRepair 0x1"; do
    check "Add/Remove: $value" value_is "$user_entry" "${value%% *}" "${value#* }"
done
check "Add/Remove: EstimatedSize $size near the folder's $kib KiB" \
    python3 -c "import sys; sys.exit(not abs(int('$size', 16) - $kib) <= $kib // 20 + 8)"
check "nothing for all users" key_absent "$all_entry"
saver=$(reg_value "$desktop" SCRNSAVE.EXE)
check "SCRNSAVE.EXE ($saver) is the installed saver" same_file "$(unix_path "$saver")" "$install/glimmerfall.scr"
check "the screen saver is active" value_is "$desktop" ScreenSaveActive 1
check "the replaced saver is remembered through the upgrade" \
    value_is "$remembered" PreviousScreenSaver 'C:\windows\system32\before.scr'

lnk_full=$user_menu/Glimmerfall.lnk
lnk_settings="$user_menu/Glimmerfall Settings.lnk"
check "the Start menu has Glimmerfall and Glimmerfall Settings" [ -f "$lnk_full" -a -f "$lnk_settings" ]

echo "== the Start-menu entries run the installed saver"
# start.exe opens a shortcut as the shell does; the saver inherits the trace variable.
GLIMMERFALL_TRACE=$(winpath "$WORK/full.trace") wine start /wait /unix "$lnk_full" \
    >"$WORK/full.out" 2>&1 &
full=$!
check "Glimmerfall runs the saver full screen" wait_for "$WORK/full.trace" 'saver\.running' 60
check "with the kept setting" grep -q 'saver.running flakes=3000' "$WORK/full.trace"
check "in full-screen mode" grep -q 'main.mode mode=fullscreen switch=/s ' "$WORK/full.trace"
# The trace writes a backslash as two.
traced=$(sed 's/\\/\\\\/g' <<<"$install_win")
check "it loads BMP\\scene1.jpg from the install folder" \
    grep -qF "scene.loaded scene=1 file=\"$traced\\\\BMP\\\\scene1.jpg\"" "$WORK/full.trace"
song_from_music() { grep -F "$traced\\\\Music\\\\midi" "$WORK/full.trace" | grep -q 'song.started song=[0-9]* file=.*midi[0-9]*\.mid"'; }
check "and a song from Music\\" within 20 song_from_music
xdotool key a
check "a key ends it" wait_gone "$full" 20
GLIMMERFALL_TRACE=$(winpath "$WORK/settings.trace") wine start /unix "$lnk_settings" \
    >"$WORK/settings.out" 2>&1
check "Glimmerfall Settings opens the dialog" shows 'Glimmerfall Control Box*'
check "in configuration mode" grep -q 'main.mode mode=configure switch=/c ' "$WORK/settings.trace"
wineserver_stop "$WINEPREFIX"

echo "== the uninstaller's pages, online: the feedback page opens, everything goes"
rm -f "$WORK/opened"
GLIMMERFALL_TRACE=$(winpath "$WORK/feedback-online.trace") wine "$install/uninstall.exe" \
    >"$WORK/uninstall-online.out" 2>&1 &
check "the uninstaller shows its page" shows 'Glimmerfall Uninstall*'
if [ -n "${GLIMMERFALL_SCREENSHOTS:-}" ]; then
    read -r _ _ _ _ fx fy fw fh < <(probe client 'Glimmerfall Uninstall*')
    sleep 0.5
    import -window root -crop "${fw}x$fh+$fx+$fy" +repage "$GLIMMERFALL_SCREENSHOTS/uninstaller-wine.png"
fi
xdotool key Return # Uninstall, the settings box left unticked
check "the feedback page opens in the browser" wait_for "$WORK/opened" . 30
check "the install folder goes once feedback has ended" within 30 gone "$install"
check "feedback ran once and opened the page once" bash -c \
    "[ \$(grep -c 'feedback.connection' '$WORK/feedback-online.trace') = 1 ] && [ \"\$(cat '$WORK/opened')\" == '$address' ]"
check "nothing of the install is left" nothing_left
check "the settings are kept" value_is "$settings\\Settings" Flakes 3000
check "the replaced saver is back" value_is "$desktop" SCRNSAVE.EXE 'C:\windows\system32\before.scr'
check "and as inactive as it was" value_is "$desktop" ScreenSaveActive 0
wineserver_stop "$WINEPREFIX"

echo "== for all users, then a silent uninstall after the user chose another saver"
wine "$setup" /S >/dev/null 2>&1
all_win='C:\Program Files\Glimmerfall'
all=$(unix_path "$all_win")
check "an elevated install goes to Program Files" [ -f "$all/glimmerfall.scr" -a -f "$all/BMP/scene1.jpg" ]
check "with its Add/Remove entry for all users" value_is "$all_entry" InstallLocation "$all_win"
check "and its Start-menu entries for all users" [ -f "$common_menu/Glimmerfall Settings.lnk" ]
check "and nothing per user" key_absent "$user_entry"
wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\system32\later.scr' /f >/dev/null 2>&1
rm -f "$WORK/opened" "$WORK/feedback-silent.trace"
GLIMMERFALL_TRACE=$(winpath "$WORK/feedback-silent.trace") wine "$all/uninstall.exe" /S \
    >/dev/null 2>&1
check "the silent uninstall removes everything" within 10 gone "$all"
sleep 2
check "it starts nothing" [ ! -e "$WORK/feedback-silent.trace" -a ! -e "$WORK/opened" ]
check "nothing of the install is left" nothing_left
check "the user's later choice of saver stays" value_is "$desktop" SCRNSAVE.EXE 'C:\windows\system32\later.scr'
check "the settings are kept" value_is "$settings\\Settings" Flakes 3000
wineserver_stop "$WINEPREFIX"

echo "== the installer's pages; the uninstaller's, offline: it is not waited on, and the settings may go"
wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\system32\before.scr' /f >/dev/null 2>&1
# Installed through its pages this time; Wine's process trace shows what the Finish page starts.
WINEDEBUG=-all,+process wine "$setup" /CurrentUser >/dev/null 2>"$WORK/setup-pages.err" &
installer=$!
# on_page TEXT: the installer's window shows a control with this class and text (within 10 s).
page_shows() { probe texts 'Glimmerfall Setup*' 2>/dev/null | grep -qxF "$1"; }
on_page() { within 10 page_shows "$1"; }
check "the installer's first page asks for the folder" on_page 'Button &Next >'
xdotool key Return
# Its choices are items of a tree view, not windows: the result shows the screen saver's ticked.
check "the next one has the choices and Install" on_page 'Button &Install'
xdotool key Return # Install, with "Make Glimmerfall my screen saver" ticked
check "the last one offers the Screen Saver settings" on_page 'Button Open the Screen Saver settings'
xdotool key Return # Finish, with that box ticked
check "the installer ends" wait_gone "$installer" 15
check "having opened the Screen Saver settings" \
    grep -qF 'cmdline L"\"C:\\windows\\system32\\control.exe\" desk.cpl,,@screensaver"' "$WORK/setup-pages.err"
check "installed again" [ -f "$install/feedback.exe" ]
saver=$(reg_value "$desktop" SCRNSAVE.EXE)
check "as the screen saver, as ticked" same_file "$(unix_path "$saver")" "$install/glimmerfall.scr"
# The stand-in answering "not connected", for feedback.exe only, in the system folder: the program
# loads wininet from there alone.
system_library_stand_in feedback.exe wininet.dll "$offline_dll"
rm -f "$WORK/opened"
GLIMMERFALL_TRACE=$(winpath "$WORK/feedback-offline.trace") \
    wine "$install/uninstall.exe" /RemoveSettings >"$WORK/uninstall-offline.out" 2>&1 &
uninstaller=$! # as Add/Remove starts it
check "the uninstaller shows its page" shows 'Glimmerfall Uninstall*'
xdotool key Return
check "feedback asks, being offline" shows 'Tidelume Feedback'
feedback_pids() {
    local pid
    for pid in $(pgrep -f '^[^ ]*feedback\.exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
}
# Wine shows a program's process as its Windows path.
feedback_from_install() {
    local pids program
    pids=$(feedback_pids)
    [ "$(wc -w <<<"$pids")" = 1 ] || { echo "  feedback.exe processes: '$pids'"; return 1; }
    program=$(tr '\0' '\n' <"/proc/$pids/cmdline" | head -n 1)
    [ "$program" == "$install_win\\feedback.exe" ] || { echo "  it runs as '$program'"; return 1; }
}
check "one feedback.exe runs, from the install folder" feedback_from_install
check "the uninstall is done while it asks" \
    bash -c "[ ! -e '$install/uninstall.exe' -a ! -e '$install/glimmerfall.scr' ]" 
check "the uninstaller that Add/Remove started has ended" wait_gone "$uninstaller" 5
check "the uninstaller's window is gone" bash -c "! xdotool search --onlyvisible --name 'Glimmerfall Uninstall' >/dev/null"
check "the settings went, as asked" key_absent "$settings"
feedback_no() {
    read -r cx cy _ < <(probe client 'Tidelume Feedback') || return 1
    xdotool mousemove $((cx + (2595 + 682 + 7) / 15)) $((cy + (2685 + 165 + 7) / 15)) click 1
}
check "No ends feedback" feedback_no
check "then the install folder goes" within 10 gone "$install"
check "nothing was opened" [ ! -e "$WORK/opened" ]
check "nothing of the install is left" nothing_left
check "the replaced saver is back" value_is "$desktop" SCRNSAVE.EXE 'C:\windows\system32\before.scr'

wineserver_stop "$WINEPREFIX"
if [ $had_saver = 1 ]; then
    wine reg add "$desktop" /v SCRNSAVE.EXE /d "$prefix_saver" /f >/dev/null 2>&1
else
    wine reg delete "$desktop" /v SCRNSAVE.EXE /f >/dev/null 2>&1
fi
if [ $had_active = 1 ]; then
    wine reg add "$desktop" /v ScreenSaveActive /d "$prefix_active" /f >/dev/null 2>&1
else
    wine reg delete "$desktop" /v ScreenSaveActive /f >/dev/null 2>&1
fi

summary || { cat "$WORK"/*.trace 2>/dev/null | sed 's/^/  trace: /'; exit 1; }
