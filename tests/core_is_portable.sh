#!/usr/bin/env bash
# The core includes only standard headers (no '.h', no folder) and its own files (a generated
# header counts as its own when its template, "<header>.in", is in the core).
set -euo pipefail
core="$1"
status=0
while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/.*#include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
    if grep -q '#include[[:space:]]*<' <<<"$line"; then
        [[ $header =~ ^[a-z_]+$ ]] || { echo "$file: not a standard header: <$header>"; status=1; }
    elif [ ! -f "$core/$header" ] && [ ! -f "$core/$header.in" ]; then
        echo "$file: includes \"$header\", which is not part of the core"
        status=1
    fi
done < <(grep -rn --include='*.hpp' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' "$core")
exit $status
