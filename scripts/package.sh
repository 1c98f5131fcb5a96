#!/usr/bin/env bash
# Builds the Debian package: a Release build of the two programs with Debian's hardening flags,
# then CPack. Prints the path of the .deb. Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-package}")
# dpkg-buildflags maps the current folder out of the debug paths: the same folder every time, so
# that a second run finds the same flags and rebuilds nothing.
cd "$root"
# Debian's full hardening: relro and bindnow, PIE, fortified functions, stack protection.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags_cxx="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGLIMMERFALL_TESTS=OFF -DGLIMMERFALL_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$flags_cxx" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)" --target glimmerfall feedback glimmerfall_linux_docs >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/glimmerfall_*.deb
