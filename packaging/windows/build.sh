#!/usr/bin/env bash
# Makes the Windows release from a built tree: glimmerfall-<version>-setup.exe and
# glimmerfall-<version>-portable.zip in OUT_DIR, from what `cmake --install BUILD_DIR` lays.
# Usage: build.sh BUILD_DIR OUT_DIR [VERSION]
# With GLIMMERFALL_SIGN_CERT set (see sign.sh) the programs, the uninstaller and the installer are
# signed. VERSION builds an installer that calls itself another version (tests upgrade from one).
# Prints the paths of the installer and the zip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "$1")
out=$(realpath -m "$2")
identity=$build/packaging/windows/identity.nsh
[ -f "$identity" ] || { echo "build.sh: $build is no Windows build tree" >&2; exit 1; }
version=${3:-$(sed -n 's/^!define PRODUCT_VERSION "\(.*\)"$/\1/p' "$identity")}
version_defines=()
if [ -n "${3:-}" ]; then
    quad=$version
    while [ "$(tr -cd . <<<"$quad" | wc -c)" -lt 3 ]; do quad=$quad.0; done
    version_defines=(-DPRODUCT_VERSION="$version" -DPRODUCT_VERSION_QUAD="$quad")
fi
signing=()
[ -n "${GLIMMERFALL_SIGN_CERT:-}" ] && signing=(-DSIGN_SCRIPT="$here/sign.sh")

mkdir -p "$out"
work=$(mktemp -d "$out/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/Glimmerfall
cmake --install "$build" --prefix "$stage" >/dev/null
for program in glimmerfall.scr feedback.exe; do
    [ -f "$stage/$program" ] || { echo "build.sh: the install laid no $program" >&2; exit 1; }
done
[ ${#signing[@]} -eq 0 ] || bash "$here/sign.sh" "$stage/glimmerfall.scr" "$stage/feedback.exe"

# The installer's file lists: every installed file by name, so that the uninstaller removes
# exactly those; feedback.exe is left to the uninstaller's end.
files=$work/files
mkdir -p "$files"
nsis_path() { tr / '\\' <<<"$1"; }
(
    cd "$stage"
    find . -type d | sed 's|^\./\?||' | sort | while read -r dir; do
        printf 'SetOutPath "$INSTDIR%s"\n' "$(nsis_path "${dir:+/$dir}")"
        find "./$dir" -maxdepth 1 -type f | sed 's|^\./||;s|^/||' | sort | while read -r file; do
            printf 'File "%s"\n' "$stage/$file"
        done
    done >"$files/install.nsh"
    find . -type f ! -name feedback.exe | sed 's|^\./||' | sort | while read -r file; do
        printf 'Delete "$INSTDIR\\%s"\n' "$(nsis_path "$file")"
    done >"$files/uninstall.nsh"
    find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | while read -r dir; do
        printf 'RMDir "$INSTDIR\\%s"\n' "$(nsis_path "$dir")"
    done >>"$files/uninstall.nsh"
)

setup=$out/glimmerfall-$version-setup.exe
makensis -V2 -NOCD -DIDENTITY="$identity" -DFILES="$files" -DOUTFILE="$setup.part" \
    -DICON="$root/resources/glimmerfall.ico" "${version_defines[@]}" "${signing[@]}" \
    "$here/installer.nsi" >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log" >&2; exit 1; }
mv -f "$setup.part" "$setup"

# The portable zip: the same programs and data in one folder, with a short read-me; the files in
# a fixed order with fixed times, so that the same tree gives the same zip.
cp "$build/packaging/windows/README.txt" "$stage/README.txt"
zip=$out/glimmerfall-$version-portable.zip
rm -f "$zip.part"
(
    cd "$work"
    find Glimmerfall -exec touch -h -d @"${SOURCE_DATE_EPOCH:-1767225600}" {} +
    find Glimmerfall -type f | LC_ALL=C sort | zip -q -X -D "$zip.part" -@
)
mv -f "$zip.part" "$zip"
echo "$setup"
echo "$zip"
