#!/usr/bin/env bash
# Installs the Debian packages a job needs; quiet and quick when everything is there already.
#
#   bash scripts/deps.sh [purpose ...]
#
# run      build and run the Linux saver (scripts/run.sh)
# unit     the unit tests and checks (test stage "unit")
# linux    the Linux integration tests (test stage "linux")
# package  the Debian package and its test (test stage "package")
# fuzz     the fuzz targets (test stage "fuzz")
# windows  the Windows cross-build and its tests under Wine (test stage "windows")
# test     every test stage
# With no purpose: everything (the same as "test").
#
# One array per purpose below; a package needed by several purposes may stand in each of them.
set -euo pipefail

# Building the Linux programs (the core, Qt, X11, FluidSynth) and the benchmarks.
build=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libx11-dev libxrandr-dev libxcb-shm0-dev libxext-dev
    libfluidsynth-dev libjack-jackd2-dev libasound2-dev libglib2.0-dev
    libbenchmark-dev
    libwayland-dev libxkbcommon-dev wayland-protocols
)
# Running the saver: its faces, a SoundFont, and the virtual X server of a run without a display.
run=(
    fluidsynth timgm6mb-soundfont
    fonts-wine fonts-liberation fonts-dejavu-extra
    xvfb x11-xserver-utils imagemagick
)
# The unit tests (GoogleTest, Qt's offscreen platform) and the formatting check.
unit=(
    libgtest-dev libgmock-dev
    clang-format
    xkb-data
)
# The integration tests: private X servers, input, screenshots, time and network namespaces, the
# XScreenSaver daemon.
linux=(
    xvfb xdotool imagemagick xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    x11-xkb-utils x11-utils
    iproute2 faketime libxss1 python3
    xscreensaver
    xkb-data sway swaybg foot grim wtype
)
# The Debian package: its build flags and dependencies, its checks, and the daemon that runs it.
package=(
    dpkg-dev lintian desktop-file-utils appstream man-db
    xscreensaver mate-screensaver dbus-x11
)
# The fuzz targets: clang and libFuzzer.
fuzz=(
    clang-14 libfuzzer-14-dev
)
# The Windows programs: MinGW-w64, GoogleTest's sources, Wine and the X servers its tests run on;
# the installer, the portable zip and their signing.
windows=(
    cmake ninja-build
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 googletest
    wine wine64 libwine fonts-wine
    xvfb xdotool imagemagick xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    x11-utils python3
    nsis osslsigncode zip unzip openssl
)

# What each purpose asks for: its own array and those it builds on.
purpose_arrays() {
    case "$1" in
    run) echo build run ;;
    unit) echo build run unit ;;
    linux) echo build run unit linux ;;
    package) echo build run unit package ;;
    fuzz) echo build fuzz ;;
    windows) echo windows ;;
    test) echo build run unit linux package fuzz windows ;;
    *) return 1 ;;
    esac
}

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(test)
packages=()
for purpose in "${purposes[@]}"; do
    if ! arrays=$(purpose_arrays "$purpose"); then
        echo "deps.sh: unknown purpose '$purpose' (run, unit, linux, package, fuzz, windows, test)" >&2
        exit 2
    fi
    for array in $arrays; do
        declare -n list=$array
        packages+=("${list[@]}")
        unset -n list
    done
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
