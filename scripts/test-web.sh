#!/usr/bin/env bash
# The web page's tests: build/web (scripts/build-web.sh) in headless Chromium,
# against vdk and quarrow of the release build; a screenshot of the page with a
# listing is kept in build/web-screenshot.png for people to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/default/src/vdk ] || { cmake --preset default >/dev/null && cmake --build --preset default --target vdk quarrow; }
QUARROW_SOURCE_DIR="$PWD" QUARROW_WEB_DIR="$PWD/build/web" QUARROW_VDK="$PWD/build/default/src/vdk" \
  QUARROW_BINARY="$PWD/build/default/src/quarrow" QUARROW_SCREENSHOT="$PWD/build/web-screenshot.png" \
  QUARROW_WEB_PACKAGE="$(ls "$PWD"/build/web-wasm/quarrow-*-web.zip)" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/web
