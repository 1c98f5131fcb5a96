#!/usr/bin/env bash
# Fails when a C++ source of the tree is not formatted as .clang-format says, naming the files and
# the command that formats them.
#
#   bash tests/format_check.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "FAIL: clang-format is missing (bash scripts/deps.sh unit)"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
        '*.cpp' '*.hpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
    mapfile -t files < <(find . -path './build*' -prune -o -type f \
        \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C++ sources found under $root"; exit 1; }
# One run over every file; clang-format names each misformatted place "<file>:<line>:<col>:".
report=$("$format" --dry-run --Werror "${files[@]}" 2>&1) && status=0 || status=$?
mapfile -t unformatted < <(sed -n 's/^\([^ :]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [ "$status" -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
    echo "FAIL: clang-format failed:"
    echo "$report"
    exit 1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "FAIL: not formatted as .clang-format says:"
    printf '  %s\n' "${unformatted[@]}"
    echo "Format them with: $format -i ${unformatted[*]}"
    exit 1
fi
echo "${#files[@]} C++ sources formatted as .clang-format says ($("$format" --version | head -1))"
