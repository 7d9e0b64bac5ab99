#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the library, the platform
# layer and the programs (src/) and the Python module's native part (python/), from a configured build's compile_commands.json,
# and fails on any finding.
#   scripts/check-tidy.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure a preset first" >&2; exit 2; }
log="$build/clang-tidy.log"
status=0
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$PWD/src/" "$PWD/python/" >"$log" 2>&1 || status=$?
findings=$(grep -cE "(warning|error): " "$log" || true)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  grep -E -A3 "(warning|error): " "$log" | sed 's/\x1b\[[0-9;]*m//g' >&2 || tail -n 40 "$log" >&2
  echo "clang-tidy: $findings findings (full log: $log). Fix them, or silence a false one with" >&2
  echo "  // NOLINT(check-name) and a comment that says why." >&2
  exit 1
fi
echo "clang-tidy: no findings in the $(grep -cE '"file": ".*/(src|python)/' "$build/compile_commands.json") sources below src/ and python/"
