#!/usr/bin/env bash
# Runs a Windows test program under Wine on a private Xvfb, for tests that make windows:
# with_display.sh PREFIX PROGRAM [ARGS...]. The prefix's earlier programs are ended first, so that
# Wine's desktop process starts on this display, and again at the end, before the server goes.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../integration/xserver.sh"
source "$here/wine.sh"
prefix=$1
wineserver_stop "$prefix"
trap 'wineserver_stop "$prefix"; stop_xservers' EXIT
start_xvfb 1024x768x24 || exit 1
bash "$here/wine-run.sh" "$@"
