#!/usr/bin/env bash
# Refreshes the web page's copy of what it takes from the npm registry
# (web/vendor/) from web/package-lock.json, so that a build needs no network:
#   bash scripts/vendor-web.sh          copy the locked versions into web/vendor/
#   bash scripts/vendor-web.sh --check  fail if web/vendor/ differs from them
set -euo pipefail
cd "$(dirname "$0")/../web"
command -v npm > /dev/null || { apt-get install -y -q npm > /dev/null; }
npm ci --no-audit --no-fund --ignore-scripts > /dev/null
source=node_modules/fflate
if [ "${1:-}" = --check ]; then
  cmp "$source/esm/browser.js" vendor/fflate/fflate.js
  cmp "$source/LICENSE" vendor/fflate/LICENSE
  echo "web/vendor matches web/package-lock.json"
else
  mkdir -p vendor/fflate
  cp "$source/esm/browser.js" vendor/fflate/fflate.js
  cp "$source/LICENSE" vendor/fflate/LICENSE
fi
