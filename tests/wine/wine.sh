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
    WINEPREFIX=$1 wineserver -k 2>/dev/null
    WINEPREFIX=$1 wineserver -w 2>/dev/null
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
