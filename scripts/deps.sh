#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Glimmerfall need; quiet and
# quick when everything is there already.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libx11-dev libxrandr-dev libxcb-shm0-dev libxext-dev
    xvfb xdotool imagemagick xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    x11-xkb-utils
    fonts-wine fonts-liberation fonts-dejavu-extra x11-utils iproute2 faketime libxss1
    fluidsynth libfluidsynth-dev libjack-jackd2-dev libasound2-dev libglib2.0-dev timgm6mb-soundfont
    clang-14 libfuzzer-14-dev
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 googletest
    wine wine64 libwine
    xscreensaver lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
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
