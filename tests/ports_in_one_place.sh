#!/usr/bin/env bash
# Every port (an interface a platform or a test implements) is declared in core/ports/, and the
# ports stand below every subsystem: a core/ports header includes standard headers, other ports and
# the core's shared value types only. A class with pure virtual members anywhere else in the tree
# is named, unless it is one of the core's own abstract classes listed below.
set -euo pipefail
root="$1"
status=0

# The core's shared value types, which a port may carry.
value_headers=(common/types.hpp common/paths.hpp common/keys.hpp)

# Abstract classes outside core/ports that are no port, each with why.
declare -A allowed=(
    # The saver window's display-mode steps: the core's own seam between the window and its one
    # implementation, SaverDisplayModes, beside it; the platforms implement DisplayModePort.
    [DisplayModeSteps]=core/display/saver_display_modes.hpp
    # The saver's side of the reports to the supervisor, with behaviour of its own (the record
    # first, then the supervisor; a failed record traced once); it is a ModeSwitchReporter, and a
    # platform fills in only its private hooks: the record's write and place, and the send.
    [RecordFirstReporter]=core/display/mode_guard.hpp
)

[ -d "$root/core/ports" ] || { echo "core/ports/ is missing: the ports belong there"; status=1; }
while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    header=$(sed -E 's/.*#include[[:space:]]*"([^"]+)".*/\1/' <<<"$rest")
    [[ $header =~ ^ports/[a-z_]+\.hpp$ ]] && continue
    [[ " ${value_headers[*]} " == *" $header "* ]] && continue
    echo "${file#"$root"/}:${rest%%:*}: a port includes \"$header\": only other ports and the" \
        "shared value types (${value_headers[*]}) may be included there"
    status=1
done < <(grep -rn --include='*.hpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/core/ports" \
             2>/dev/null)

# Each pure virtual member (") = 0;" after its parameters) with the class it is declared in.
while IFS=$'\t' read -r file lineno class; do
    file=${file#"$root"/}
    [[ $file == core/ports/* ]] && continue
    [[ -n $class && ${allowed[$class]:-} == "$file" ]] && continue
    echo "$file:$lineno: ${class:-a class} has pure virtual members: a port belongs in core/ports/"
    status=1
done < <(find "$root/core" "$root/platform" "$root/apps" "$root/tests" "$root/bench" "$root/fuzz" \
             -type f \( -name '*.hpp' -o -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
             sort -z | xargs -0 awk '
    FNR == 1 { class = "" }
    { code = $0; sub(/\/\/.*/, "", code) }
    code ~ /^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*/ && code !~ /;[[:space:]]*$/ {
        name = code
        sub(/^[[:space:]]*(class|struct)[[:space:]]+/, "", name)
        sub(/[^A-Za-z0-9_].*/, "", name)
        class = name
    }
    code ~ /\)[[:space:]]*(const[[:space:]]*)?(noexcept[[:space:]]*)?=[[:space:]]*0[[:space:]]*;/ {
        if (!((FILENAME, class) in seen)) {
            seen[FILENAME, class] = 1
            printf "%s\t%d\t%s\n", FILENAME, FNR, class
        }
    }')

exit $status
