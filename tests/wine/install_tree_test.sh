#!/usr/bin/env bash
# The cross-build steps as a developer follows them: with only the .scr asked for (and feedback.exe
# missing, as in a tree where nothing else was built), `cmake --install` lays both programs and the
# whole data folder. Judged by the files laid.
# Usage: install_tree_test.sh BUILD_DIR DATA_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/lib.sh"
build=$1
data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/glimmer-install.XXXXXX")
# The tree's own feedback.exe is put back whatever happens, for the tests after this one.
cp -p "$build/feedback.exe" "$work/feedback.exe.kept"
trap '[ -f "$build/feedback.exe" ] || cp -p "$work/feedback.exe.kept" "$build/feedback.exe"; rm -rf "$work"' EXIT

rm -f "$build/feedback.exe"
cmake --build "$build" --target glimmerfall_scr >"$work/build.log" 2>&1
check "building the .scr builds feedback.exe too" [ -f "$build/feedback.exe" ]
cmake --install "$build" --prefix "$work/Glimmerfall" >"$work/install.log" 2>&1
laid() { [ -f "$work/Glimmerfall/$1" ] || { echo "  $1 is missing"; sed 's/^/  install: /' "$work/install.log"; return 1; }; }
check "the install lays glimmerfall.scr" laid glimmerfall.scr
check "and feedback.exe" laid feedback.exe
check "and the data folder, file for file" diff -r "$data" "$work/Glimmerfall" -x glimmerfall.scr -x feedback.exe
summary
