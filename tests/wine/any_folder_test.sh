#!/usr/bin/env bash
# glimmerfall.scr installed under a user folder whose name holds letters outside the ANSI code
# page (C:\users\Łukasz\Glimmerfall, that user's local application data there too), with a
# Cyrillic message: the saver finds its data folder there and shows its scene, keeps its display
# record there, the message shows in its own letters (not the ANSI functions' "?":
# a run whose message is that "?" text draws other pixels), and the message round-trips through
# the dialog and the registry. With GLIMMERFALL_SCREENSHOTS=<folder> set, the saver's screen is
# saved there as message-cyrillic-wine.png.
# Usage: any_folder_test.sh GLIMMERFALL_SCR WINEPREFIX WINDOW_PROBE DATA_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/../integration/lib.sh"
source "$here/wine.sh"
wine_test_begin "$2" xorg || exit 1
PROBE=$3
data=$4
folder="$WINEPREFIX/drive_c/users/Łukasz/Glimmerfall"
rm -rf "$WINEPREFIX/drive_c/users/Łukasz"
# The user's local application-data folder, where the saver keeps its display record, under the
# same name for the test (put back at the end).
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
local_appdata=$(wine reg query "$shell_folders" /v 'Local AppData' 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Local AppData *REG_EXPAND_SZ *//p')
trap 'wine reg add "$shell_folders" /v "Local AppData" /t REG_EXPAND_SZ /d "$local_appdata" /f \
          >/dev/null 2>&1
      rm -rf "$WINEPREFIX/drive_c/users/Łukasz"; wineserver_stop "$WINEPREFIX"
      wine_reset_display; stop_xservers; rm -rf "$WORK"' EXIT
check "the local application-data folder is known (${local_appdata:-none})" [ -n "$local_appdata" ]
wine reg add "$shell_folders" /v 'Local AppData' /t REG_EXPAND_SZ /d 'C:\users\Łukasz\AppData\Local' \
    /f >/dev/null 2>&1
mkdir -p "$folder"
cp "$1" "$folder/"
cp -r "$data/." "$folder/"
SCR=$folder/glimmerfall.scr
unset GLIMMERFALL_DATA_DIR
message='Снег идёт'
system_key='HKCU\Software\VB and VBA Program Settings\GlimmerQ\System'

# settings MESSAGE: one scene, few flakes, the message shown across the top in 20 points; the
# message stored through "wine reg", which hands it to the registry in UTF-16.
settings() {
    {
        initialised_settings 0
        printf '%s\n' "[Settings]" "Flakes=10" "BG1=1" "BG2=0" "BG3=0" "BG4=0" "BG5=0" "BG6=0" \
            "BG7=0" "BG8=0" "BG9=0" "BG10=0" "[System]" "ShowMsg=1" "FontSize=20"
    } | settings_import
    wine reg add "$system_key" /v Message /t REG_SZ /d "$1" /f >/dev/null 2>&1
}
# exported NAME: the settings' System key as regedit exports it (UTF-16), in UTF-8.
exported() {
    wine regedit /E "$(winpath "$WORK/$1.reg")" "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\GlimmerQ\\System" >/dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$WORK/$1.reg" | tr -d '\r'
}
# run_saver NAME: the full-screen saver until it shows, a screenshot $WORK/NAME.png, a key.
run_saver() {
    saver_start "$1" /s
    check "the saver runs ($1)" wait_for "$WORK/$1.trace" 'saver\.running' 60
    sleep 1.5
    import -window root "$WORK/$1.png"
    xdotool key a
    check "a key ends it ($1)" wait_gone "$SAVER_PID" 20
}

echo "== the saver in C:\\users\\Łukasz\\Glimmerfall, with a Cyrillic message"
settings "$message"
check "the registry holds the message in its letters" bash -c "$(declare -f exported winpath); WORK='$WORK'; exported stored | grep -qF '\"Message\"=\"$message\"'"
run_saver cyrillic
record="$WINEPREFIX/drive_c/users/Łukasz/AppData/Local/Glimmerfall"
check "its display record's folder is under C:\\users\\Łukasz" [ -d "$record" ]
check "... with no fault" bash -c "! grep -q 'display.record ok=0' '$WORK/cyrillic.trace'"
check "its data folder is its own" \
    grep -qF 'saver.load data="C:\\users\\Łukasz\\Glimmerfall\\"' "$WORK/cyrillic.trace"
check "it loads its scene from there" \
    grep -qF 'scene.loaded scene=1 file="C:\\users\\Łukasz\\Glimmerfall\\BMP\\scene1.jpg"' "$WORK/cyrillic.trace"
d=$(distance "$WORK/cyrillic.png" "$data/BMP/scene1.jpg")
check "the screen shows scene 1 (distance $d)" python3 -c "import sys; sys.exit(not float('$d') < 0.08)"
read -r yellow _ < <(count_yellow "$WORK/cyrillic.png" 783x40+10+5)
check "the message shows across the top ($yellow yellow pixels)" [ "$yellow" -gt 300 ]
[ -n "${GLIMMERFALL_SCREENSHOTS:-}" ] && cp "$WORK/cyrillic.png" "$GLIMMERFALL_SCREENSHOTS/message-cyrillic-wine.png"
# The same message as the ANSI functions would hand it on: a question mark for each letter.
settings '???? ????'
run_saver question
/usr/bin/convert "$WORK/cyrillic.png" -crop 783x40+10+5 +repage -depth 8 rgb:"$WORK/a.rgb"
/usr/bin/convert "$WORK/question.png" -crop 783x40+10+5 +repage -depth 8 rgb:"$WORK/b.rgb"
differing=$(python3 -c "
import sys
a, b = open('$WORK/a.rgb', 'rb').read(), open('$WORK/b.rgb', 'rb').read()
print(sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]))")
check "it is not drawn as question marks ($differing pixels of the message differ)" [ "$differing" -gt 300 ]

echo "== the message through the dialog and back"
settings "$message"
saver_start dialog /c
check "the dialog opens" probe client 'Glimmerfall Control Box*'
check "its message box shows the message" bash -c "$(declare -f probe); PROBE='$PROBE'; probe texts 'Glimmerfall Control Box*' | grep -qxF 'Edit $message'"
xdotool key Escape
check "Escape ends it" wait_gone "$SAVER_PID" 20
check "the registry still holds it" bash -c "$(declare -f exported winpath); WORK='$WORK'; exported after | grep -qF '\"Message\"=\"$message\"'"

summary || { for t in cyrillic question dialog; do show_trace $t; done; exit 1; }
