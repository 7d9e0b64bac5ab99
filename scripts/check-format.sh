#!/usr/bin/env bash
# Fails when a tracked C++ file is not laid out as .clang-format says, and prints the
# command that fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "Unformatted C++ above. Fix with:" >&2
  echo "  git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format lays them out"
