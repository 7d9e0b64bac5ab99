#!/usr/bin/env bash
# Refreshes the web page's copy of what it takes from the npm registry
# (web/vendor/) from web/package-lock.json, so that a build needs no network:
#   bash scripts/vendor-web.sh          copy the locked versions into web/vendor/
#   bash scripts/vendor-web.sh --check  fail if web/vendor/ differs from them
set -euo pipefail
cd "$(dirname "$0")/../web"
command -v npm > /dev/null || { apt-get install -y -q npm > /dev/null; }
npm ci --no-audit --no-fund --ignore-scripts > /dev/null
# Each file the page or its tests take: the package's file and where it is kept.
files=(
  "fflate/esm/browser.js vendor/fflate/fflate.js"
  "fflate/LICENSE vendor/fflate/LICENSE"
  "axe-core/axe.min.js vendor/axe-core/axe.min.js"
  "axe-core/LICENSE vendor/axe-core/LICENSE"
)
# The kept copy of a file: as the package has it, but for one help text of
# axe-core's that the project words in its own way (the MPL lets a copy change;
# its licence goes with it). Only failing tests print that text.
kept() {
  sed "s/are used as described in the [a-z]* of the element's role/are used as the element's role defines them/" \
    "node_modules/$1"
}
for pair in "${files[@]}"; do
  read -r from to <<< "$pair"
  if [ "${1:-}" = --check ]; then
    kept "$from" | cmp - "$to"
  else
    mkdir -p "$(dirname "$to")"
    kept "$from" > "$to"
  fi
done
[ "${1:-}" != --check ] || echo "web/vendor matches web/package-lock.json"
