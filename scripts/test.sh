#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests, in stages:
#
#   bash scripts/test.sh [stage ...]
#
# unit     build-test (preset "test": AddressSanitizer and UBSan): the unit tests, the checks of
#          the sources (formatting, the suites' names, the trace's documentation, the core's
#          includes)
# linux    build-test: the integration tests, the real programs under private X servers
# package  build-test: the Debian package built (scripts/package.sh), checked, installed, purged
# fuzz     build-fuzz (clang 14): every fuzz target for a short while
# windows  build-win (MinGW-w64): the Windows programs' tests under Wine
# With no stage, all of them: what CI runs (.ci/run). The stages of build-test run in one CTest
# run, side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
all=(unit linux package fuzz windows)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all[@]}")
for stage in "${stages[@]}"; do
    case " ${all[*]} " in
    *" $stage "*) ;;
    *) echo "test.sh: unknown stage '$stage' (${all[*]})" >&2; exit 2 ;;
    esac
done
want() {
    local stage
    for stage in "${stages[@]}"; do [ "$stage" = "$1" ] && return 0; done
    return 1
}
jobs=$(nproc)

bash scripts/deps.sh "${stages[@]}"

if want unit || want linux || want package; then
    cmake --preset test >/dev/null
    cmake --build --preset test -j"$jobs"
    # The Debian package is a Release build of its own; its test only brings it up to date.
    if want package; then
        bash scripts/package.sh build-test/package >/dev/null
    fi
    # One CTest run for the asked-for stages of this tree: a test's labels say its stage (none:
    # unit; "integration": linux; "package": package).
    filter=()
    if want unit; then
        excluded=()
        want linux || excluded+=(integration)
        want package || excluded+=(package)
        [ ${#excluded[@]} -eq 0 ] || filter=(-LE "^($(IFS='|'; echo "${excluded[*]}"))$")
    else
        included=()
        want linux && included+=(integration)
        want package && included+=(package)
        filter=(-L "^($(IFS='|'; echo "${included[*]}"))$")
    fi
    ctest --preset test -j"$jobs" "${filter[@]}"
fi

if want fuzz; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j"$jobs"
    ctest --preset fuzz -j"$jobs"
fi

if want windows; then
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j"$jobs"
    ctest --preset windows -j"$jobs"
fi
