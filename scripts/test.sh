#!/usr/bin/env bash
# Builds quarrow and runs the whole test suite: the layout check (clang-format), the
# layer check (what each folder may include), the
# sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer) and clang-tidy
# over its sources, the readers on several threads under
# ThreadSanitizer, each fuzz harness for a short fixed time, the
# Windows build, the release build's tests with the end-to-end tests run a
# second time against quarrow.exe under Wine, and the web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-format.sh
bash scripts/check-layers.sh
cmake --workflow --preset sanitize
bash scripts/check-tidy.sh build/sanitize
cmake --workflow --preset thread
bash scripts/fuzz.sh "${QUARROW_FUZZ_SECONDS:-60}"
cmake --workflow --preset windows
# The Windows package holds both programs, the README, the usage note and the licence.
unzip -l build/windows/quarrow-*-win64.zip | grep -c -E '/(quarrow\.exe|vdk\.exe|README\.txt|USAGE\.txt|LICENSE\.txt)$' | grep -qx 5
bash scripts/wine-session.sh cmake --workflow --preset wine
bash scripts/build-web.sh
bash scripts/test-web.sh
