#!/usr/bin/env bash
# The web page in headless Chromium beside vdk in the same run, on the mixed archive
# of about 300 MB (see mixed_archive.sh): opening to a filled table, checking
# everything and everything as a zip; then the worker's memory while it extracts an
# archive of about 1 GiB into a folder (QUARROW_BENCH_LARGE_MIB unpacked, 1800 by
# default; 0 leaves it out), and while it packs a folder of 1 GiB (QUARROW_BENCH_PACK_MIB).
#   bench/web_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
large_mib=${QUARROW_BENCH_LARGE_MIB:-1800}
if [ "$large_mib" != 0 ] && [ ! -f large.vdk ]; then
  "$root/build/default/tests/bench_archive" make mixed large.vdk LargeRetail.txt "$large_mib" 8000
fi
# A folder of about 1 GiB (QUARROW_BENCH_PACK_MIB; 0 leaves it out) that the page packs.
pack_mib=${QUARROW_BENCH_PACK_MIB:-1024}
if [ "$pack_mib" != 0 ] && [ ! -d pack-input ]; then
  "$root/build/default/tests/bench_archive" make mixed pack-input.vdk PackRetail.txt "$pack_mib" 8000
  "$vdk" extract -q -n PackRetail.txt -o pack-input pack-input.vdk
  rm pack-input.vdk
fi
bash "$root/scripts/build-web.sh" >/dev/null
/usr/bin/python3 "$root/bench/web_bench.py" "$work"
