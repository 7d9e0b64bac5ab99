#!/usr/bin/env bash
# Builds the web page into build/web/: the library in WebAssembly (Debian's
# emscripten) and the page's own files, a folder of static files that any static
# server serves (python3 -m http.server -d build/web).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Debian's emscripten runs its JavaScript optimiser under the system's Node.js,
# which finds the packaged acorn only here.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web
rm -rf build/web
cp -r build/web-wasm/web/site build/web
# The same folder as a package, beside the Windows ZIP and the Debian packages.
cpack --preset web >/dev/null
echo "build/web: $(du -sh build/web | cut -f1); package: $(ls build/web-wasm/quarrow-*-web.zip)"
