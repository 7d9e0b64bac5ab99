#!/usr/bin/env bash
# Builds the libFuzzer harnesses and runs each for a given time, starting from the
# committed seed corpus and the regression inputs. Fails on any finding; a finding
# is left in build/fuzz/findings/ to be added to tests/fuzz/regressions/.
#   scripts/fuzz.sh [SECONDS_PER_HARNESS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

findings="$PWD/build/fuzz/findings"
mkdir -p "$findings"
status=0
# vdk's harness takes the whole run's inputs: a name list and an archive.
declare -A seeds=([decoder]=decoder [index]=index [whole]=whole [vdk]=whole)
for harness in decoder index whole vdk; do
  work="$PWD/build/fuzz/corpus-$harness"
  mkdir -p "$work"
  echo "fuzzing $harness for ${seconds}s"
  if ! (cd "$work" && "$OLDPWD/build/fuzz/tests/fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=3072 -max_len=65536 -print_final_stats=0 -artifact_prefix="$findings/$harness-" \
          "$work" "$OLDPWD/tests/fuzz/corpus/${seeds[$harness]}" "$OLDPWD/tests/fuzz/regressions/$harness" \
          >"$findings/$harness.log" 2>&1); then
    echo "FINDING in $harness: see $findings/$harness.log"
    tail -n 30 "$findings/$harness.log"
    status=1
  else
    grep -E "^Done [0-9]+ runs" "$findings/$harness.log" | tail -n 1 || true
  fi
done
exit $status
