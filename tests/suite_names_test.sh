#!/usr/bin/env bash
# Every GoogleTest suite's name begins with what it tests, so that a filter on that word
# (`--gtest_filter='Snow*'`, `ctest -R '^Snow'`) finds exactly those tests in every test program:
#   - a test of a platform layer (tests/<platform>_*.cpp or tests/*_<platform>_test.cpp) with the
#     platform: Qt, Posix, Fluid, Wayland, Win32, X11;
#   - any other test in tests/ with the folder of core/ it tests: Common, Startup, Saver, ...;
#   - an asset program's test (assets/<name>/tests/) with the asset's folder: Songs, Pictures.
# A parameterised suite's instantiation name comes first in its tests' names, so it is held to the
# same rule. Fails naming each suite that breaks it.
#
#   bash tests/suite_names_test.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

capitalised() { echo "${1^}"; }
core_words=()
for folder in core/*/; do
    core_words+=("$(capitalised "$(basename "$folder")")")
done
[ ${#core_words[@]} -gt 0 ] || { echo "FAIL: no folders under $root/core"; exit 1; }
declare -A platform_words=([qt]=Qt [posix]=Posix [fluid]=Fluid [wayland]=Wayland [win32]=Win32
                           [x11]=X11)

# The words a file's suites may begin with.
words_for() {
    local file=$1 base
    base=$(basename "$file" .cpp)
    if [[ $file == assets/*/tests/* ]]; then
        capitalised "$(cut -d/ -f2 <<<"$file")"
        return
    fi
    for platform in "${!platform_words[@]}"; do
        if [[ $base == "${platform}"_* || $base == *_"${platform}"_test ]]; then
            echo "${platform_words[$platform]}"
            return
        fi
    done
    printf '%s\n' "${core_words[@]}"
}

# The suite names a source declares, one a line (TEST, TEST_F, TEST_P, typed tests, and the
# instantiation names of parameterised suites), wherever the macro's arguments are broken.
suites_of() {
    perl -0777 -ne '
        while (/\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,/g) { print "$1\n" }
        while (/\bINSTANTIATE_(?:TYPED_)?TEST_SUITE_P\s*\(\s*(\w+)\s*,/g) { print "$1\n" }' "$1"
}

mapfile -t files < <(ls tests/*.cpp assets/*/tests/*.cpp 2>/dev/null |
                     xargs grep -l '#include <gtest/gtest.h>' | sort)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no GoogleTest sources found under $root"; exit 1; }
status=0
count=0
for file in "${files[@]}"; do
    mapfile -t words < <(words_for "$file")
    while read -r suite; do
        [ -n "$suite" ] || continue
        count=$((count + 1))
        ok=0
        for word in "${words[@]}"; do
            [[ $suite == "$word"* ]] && ok=1
        done
        if [ $ok -eq 0 ]; then
            echo "FAIL: $file: suite $suite begins with none of: ${words[*]}"
            status=1
        fi
    done < <(suites_of "$file" | sort -u)
done
[ $count -gt 0 ] || { echo "FAIL: no suites found in ${files[*]}"; exit 1; }
[ $status -eq 0 ] && echo "$count suites in ${#files[@]} sources, each named after what it tests"
exit $status
