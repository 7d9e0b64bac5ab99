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

"$vdk" test -q --threads 1 mixed.vdk >/dev/null  # warm the page cache
t=$(best "$vdk" test -q --threads 1 mixed.vdk)
printf 'vdk test --threads 1:           %8.3f s\n' "$t"
"$python" "$root/bench/python_bench.py" mixed.vdk "$t"
