#!/usr/bin/env bash
# Runs a command with a Wine prefix of the build's own and a wineserver that stays up
# for the whole command, so that test runs neither create the prefix nor start a
# server (nor inherit a test's resource limits into it).
#   scripts/wine-session.sh COMMAND...
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="$PWD/build/wine-prefix" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Without the preloader Wine maps its fixed pages wherever the system left room,
# and now and then a program exits with status 1 before it runs.
[ -x /usr/lib/wine/wine64-preloader ] || { echo "wine64-preloader is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k || true' EXIT
# The first run in a new prefix sets it up; its messages stay out of the tests.
"$wine" build/windows/src/quarrow.exe </dev/null >/dev/null 2>&1 || true
"$@"
