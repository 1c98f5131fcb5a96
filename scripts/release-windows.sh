#!/usr/bin/env bash
# Builds the Windows release: a Release cross-build of the two programs with MinGW-w64, then
# glimmerfall-<version>-setup.exe and glimmerfall-<version>-portable.zip (packaging/windows/build.sh).
# With a certificate in the environment (GLIMMERFALL_SIGN_CERT and GLIMMERFALL_SIGN_KEY, or a .pfx;
# see packaging/windows/sign.sh) the programs, the uninstaller and the installer are signed and
# the signatures checked. Prints the two paths.
# Usage: scripts/release-windows.sh [OUT_DIR] (default: dist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/dist}")
build=$root/build-release-win
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLIMMERFALL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target glimmerfall_scr feedback >/dev/null
mapfile -t made < <(bash "$root/packaging/windows/build.sh" "$build" "$out")
if [ -n "${GLIMMERFALL_SIGN_CERT:-}" ]; then
    # The chain is checked only when its root is at hand: GLIMMERFALL_SIGN_CA, else the certificate.
    ca=${GLIMMERFALL_SIGN_CA:-$GLIMMERFALL_SIGN_CERT}
    case $ca in *.pfx | *.p12) ca= ;; esac
    if [ -n "$ca" ]; then
        osslsigncode verify -CAfile "$ca" -in "${made[0]}" 2>&1 |
            grep -q '^Signature verification: ok' ||
            { echo "release-windows.sh: the installer's signature does not verify" >&2; exit 1; }
    fi
fi
printf '%s\n' "${made[@]}"
