#!/usr/bin/env bash
# Python module benchmark on the mixed archive of about 300 MB (see mixed_archive.sh):
# every entry read through VdkFile.read against vdk test on one thread; four
# threads each reading a quarter against one; the peak memory of streaming an
# entry of 512 MiB through open() in 64 KiB reads; and, for the record, the same
# files read with zipfile from a stored and a deflated zip. Page cache warm; each
# time is the best of five runs.
#   bench/python_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
(cd "$root" && cmake --build --preset default --target _quarrow >/dev/null)
export PYTHONPATH="$root/build/default/python" PYTHONDONTWRITEBYTECODE=1
python=/usr/bin/python3

best() { # command...: the best wall seconds of five runs
  local best="" start end t
  for _ in 1 2 3 4 5; do
    start=$EPOCHREALTIME; "$@" >/dev/null; end=$EPOCHREALTIME
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

"$vdk" test -q --threads 1 mixed.vdk >/dev/null  # warm the page cache
t=$(best "$vdk" test -q --threads 1 mixed.vdk)
printf 'vdk test --threads 1:           %8.3f s\n' "$t"
"$python" "$root/bench/python_bench.py" mixed.vdk "$t"
