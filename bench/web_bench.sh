#!/usr/bin/env bash
# The web page in headless Chromium beside vdk in the same run, on the mixed archive
# of about 300 MB (see mixed_archive.sh): opening to a filled table, checking
# everything and everything as a zip; then the worker's memory while it extracts an
# archive of about 1 GiB into a folder (QUARROW_BENCH_LARGE_MIB unpacked, 1800 by
# default; 0 leaves it out).
#   bench/web_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
large_mib=${QUARROW_BENCH_LARGE_MIB:-1800}
if [ "$large_mib" != 0 ] && [ ! -f large.vdk ]; then
  "$root/build/default/tests/bench_archive" make mixed large.vdk LargeRetail.txt "$large_mib" 8000
fi
bash "$root/scripts/build-web.sh" >/dev/null
/usr/bin/python3 "$root/bench/web_bench.py" "$work"
