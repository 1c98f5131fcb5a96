#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test; then builds the fuzz targets with clang and runs each for a short while; then
# cross-builds the Windows programs with MinGW-w64 and runs their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLIMMERFALL_SANITIZE=ON >/dev/null
cmake --build build-test -j"$(nproc)"
# The Debian package is a Release build of its own; its test only brings it up to date.
bash scripts/package.sh build-test/package >/dev/null
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DGLIMMERFALL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
ctest --test-dir build-fuzz --output-on-failure -j"$(nproc)"

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$(nproc)"
ctest --test-dir build-win --output-on-failure -j"$(nproc)"
