#!/usr/bin/env bash
# Stages web/dist for `npm pack` in web/ (its prepack script): the module vdk.js,
# its worker and helpers, the library in WebAssembly and fflate's zip writer, as
# scripts/build-web.sh builds them for the page, and the licences.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh >/dev/null
rm -rf web/dist
mkdir -p web/dist
for file in vdk.js vdk-extract.js vdk-worker.js worker-protocol.js read-ahead.js entry-feed.js pack-output.js vdk-error.js \
            vdk_core.js vdk_core.wasm fflate.js fflate-LICENSE.txt; do
  cp "build/web/$file" web/dist/
done
cp LICENSE web/dist/LICENSE
