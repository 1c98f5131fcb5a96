#!/usr/bin/env bash
# Helpers for tests that run the Windows programs under Wine, beside the X server helpers of
# tests/integration/xserver.sh. One prefix is booted per test run (wine_boot_prefix, called by the
# run's first test); each test then runs its programs in it one after another, on X servers of its
# own, and stops the prefix's wineserver when it ends, so the next test's programs start with
# their own display.

# wine_env PREFIX: the environment every Wine program of the run gets.
wine_env() {
    export WINEPREFIX=$1
    export HOME=$1.home # Wine must never fall back on the user's own ~/.wine
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEARCH=win64
    mkdir -p "$HOME"
}

# wine_boot_prefix PREFIX: a fresh prefix, booted, with Wine's own window frames (with no window
# manager, hiding a managed window blocks about 2 s) and the fonts-wine faces in C:\windows\Fonts.
wine_boot_prefix() {
    local prefix=$1
    wineserver_stop "$prefix"
    rm -rf "$prefix" "$prefix.home"
    wine_env "$prefix"
    wineboot -u >/dev/null 2>&1 || { echo "wineboot failed" >&2; return 1; }
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
        { echo "cannot set Managed=N" >&2; return 1; }
    local font
    while read -r font; do
        case $font in *.ttf | *.fon | *.otf) cp "$font" "$prefix/drive_c/windows/Fonts/" ;; esac
    done < <(dpkg -L fonts-wine 2>/dev/null)
    wineserver -w
}

# wine_booted PREFIX: true when the prefix was booted.
wine_booted() { [ -f "$1/system.reg" ] && [ -d "$1/drive_c/windows" ]; }

# wineserver_stop PREFIX: ends every program of the prefix and its wineserver, and waits for them.
wineserver_stop() {
    [ -d "$1" ] || return 0
    WINEPREFIX=$1 wineserver -k 2>/dev/null || true
    WINEPREFIX=$1 wineserver -w 2>/dev/null || true
    return 0
}

# winpath UNIXPATH: the same file as a Windows program names it (Wine maps / to drive Z:).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# wine_reset_display: the dummy server's desktop mode again, whatever a program left.
wine_reset_display() {
    [ -n "${DISPLAY:-}" ] || return 0
    xrandr --output DUMMY0 --mode 1024x768 --rate 60 >/dev/null 2>&1 ||
        xrandr -s 1024x768 >/dev/null 2>&1 || true
}

# --- Running the saver in a test -------------------------------------------------------------

# wine_test_begin PREFIX XSERVER: the test's own X server ("xorg" for the dummy driver with real
# display modes, "xvfb" otherwise), the prefix's environment with no program of an earlier test
# running, and a trap that ends the prefix's programs, puts the display back and ends the server.
# Sets WORK (the test's folder, removed at the end).
wine_test_begin() {
    local prefix=$1 server=$2
    case $server in
    xorg) start_xorg_dummy || return 1 ;;
    *) start_xvfb 1024x768x24 || return 1 ;;
    esac
    wine_env "$prefix"
    wine_booted "$prefix" || { echo "the Wine prefix $prefix is not booted" >&2; return 1; }
    wineserver_stop "$prefix"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-wine.XXXXXX")
    trap 'system_library_restore; wineserver_stop "$WINEPREFIX"; wine_reset_display; stop_xservers
          rm -rf "$WORK"' EXIT
}

# system_library_stand_in PROGRAM NAME DLL: a stand-in DLL in place of the system folder's library
# NAME (e.g. wininet.dll), loaded by PROGRAM (an executable's file name) only: Wine's own copy is
# kept in $WORK and put back, with the override removed, when the test ends. The programs load
# such libraries from the system folder only, so a stand-in beside them would never load.
system_library_stand_in() {
    local program=$1 name=$2 dll=$3 system=$WINEPREFIX/drive_c/windows/system32
    [ -e "$WORK/system-library.$name" ] || cp "$system/$name" "$WORK/system-library.$name" || return 1
    echo "$program $name" >>"$WORK/system-libraries"
    cp "$dll" "$system/$name" &&
        wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\DllOverrides" /v "${name%.dll}" \
            /t REG_SZ /d native /f >/dev/null 2>&1
}

# system_library_restore: Wine's own libraries back in the system folder, and no overrides of them.
system_library_restore() {
    [ -f "$WORK/system-libraries" ] || return 0
    local program name
    while read -r program name; do
        cp "$WORK/system-library.$name" "$WINEPREFIX/drive_c/windows/system32/$name"
        wine reg delete "HKCU\\Software\\Wine\\AppDefaults\\$program" /f >/dev/null 2>&1
    done <"$WORK/system-libraries"
    rm -f "$WORK/system-libraries"
}

# settings_clear: no settings at all, as on a first start.
settings_clear() {
    wine reg delete 'HKCU\Software\VB and VBA Program Settings\GlimmerQ' /f >/dev/null 2>&1
    return 0
}

# settings_import: replaces the settings with those of an INI text on stdin ("[Section]" and
# "Key=Value" lines, as lib.sh's initialised_settings writes), through one registry import.
settings_import() {
    local reg=$WORK/settings.reg section line
    settings_clear
    {
        echo REGEDIT4
        while IFS= read -r line; do
            case $line in
            \[*\]) section=${line#[}; section=${section%]}
                echo
                echo "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\GlimmerQ\\$section]" ;;
            *=*) echo "\"${line%%=*}\"=\"${line#*=}\"" ;;
            esac
        done
    } >"$reg"
    wine regedit /S "$(winpath "$reg")" >/dev/null 2>&1
}

# saver_start NAME ARGS...: starts glimmerfall.scr with the arguments, tracing to $WORK/NAME.trace;
# sets SAVER_PID to the process the test started: the saver (a full-screen run has a supervisor
# beside it, saver_supervisor).
saver_start() {
    local name=$1
    shift
    rm -f "$WORK/$name.trace"
    GLIMMERFALL_TRACE=$(winpath "$WORK/$name.trace") wine "$SCR" "$@" \
        >>"$WORK/$name.out" 2>>"$WORK/$name.err" &
    SAVER_PID=$!
}

# saver_pids: the running glimmerfall.scr processes of this test's prefix, oldest first (Wine shows
# each as the program's path and its arguments; tests of other prefixes may run at the same time).
saver_pids() {
    local pid
    for pid in $(pgrep -f '^[^ ]*glimmerfall\.scr( |$)' | sort -n); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
}

# saver_supervisor SAVER: the newest glimmerfall.scr process other than SAVER: the supervisor that a
# full-screen saver started (through a go-between that is gone by the time the saver runs).
saver_supervisor() {
    local pid
    for pid in $(saver_pids | sort -rn); do
        [ "$pid" != "$1" ] && { echo "$pid"; return 0; }
    done
    return 1
}

# show_trace NAME: the trace, for a failed check.
show_trace() { sed "s/^/  $1: /" "$WORK/$1.trace" 2>/dev/null; }

# --- The configuration dialog and the feedback program ---------------------------------------

# record_browser: an executable xdg-open first on PATH, which Wine's shell starts for a web address;
# it appends each address it gets to $WORK/opened.
record_browser() {
    mkdir -p "$WORK/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$WORK" >"$WORK/bin/xdg-open"
    chmod +x "$WORK/bin/xdg-open"
    export PATH="$WORK/bin:$PATH"
}

# probe ARGS...: tests/wine/window_probe.cpp ($PROBE) with its lines' CRs removed.
probe() {
    local out
    out=$(wine "$PROBE" "$@" 2>/dev/null) || return 1
    printf '%s\n' "${out//$'\r'/}"
}
