#!/usr/bin/env bash
# Builds quarrow and runs the whole test suite: the sanitizer build (AddressSanitizer
# and UndefinedBehaviorSanitizer), each fuzz harness for a short fixed time, and
# the release build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --workflow --preset sanitize
bash scripts/fuzz.sh "${QUARROW_FUZZ_SECONDS:-60}"
cmake --workflow --preset default
