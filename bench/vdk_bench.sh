#!/usr/bin/env bash
# vdk benchmark on a mixed archive of about 300 MB (520 MiB unpacked) and 4000 entries (two thirds
# compressed text, one third stored noise): list, test and cat of the last entry
# against a full quarrow extraction of the same archive. Page cache warm; each
# figure is the best of five runs.
#   bench/vdk_bench.sh [WORK_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$(mktemp -d)}"
mib=${QUARROW_BENCH_MIB:-520}
entries=${QUARROW_BENCH_ENTRIES:-4000}

bash "$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default --target quarrow vdk bench_archive >/dev/null
quarrow="$root/build/default/src/quarrow"
vdk="$root/build/default/src/vdk"

cd "$work"
[ -f mixed.vdk ] || "$root/build/default/tests/bench_archive" make mixed mixed.vdk Retail.txt "$mib" "$entries"
last=$("$vdk" list --format tsv mixed.vdk | tail -n 1 | cut -f7)

best() { # command...: the best wall seconds of five runs (bash's clock: no process to start)
  local best="" start end t
  for _ in 1 2 3 4 5; do
    start=$EPOCHREALTIME; "$@" >/dev/null; end=$EPOCHREALTIME
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
extract() { rm -rf mixed; "$quarrow" mixed.vdk </dev/null; }

extract >/dev/null   # warm the page cache
q=$(best extract)
l=$(best "$vdk" list mixed.vdk)
t=$(best "$vdk" test mixed.vdk)
c=$(best "$vdk" cat mixed.vdk "$last")
rm -rf mixed
printf 'archive: %s bytes, %s entries\n' "$(stat -c %s mixed.vdk)" "$entries"
printf 'quarrow (full extraction): %8.3f s\n' "$q"
printf 'vdk list:                  %8.3f s = %5.1f%% of quarrow (target <= 5%%)\n' "$l" "$(echo "100 * $l / $q" | bc -l)"
printf 'vdk test:                  %8.3f s = %5.1f%% of quarrow (target <= 60%%)\n' "$t" "$(echo "100 * $t / $q" | bc -l)"
printf 'vdk cat of the last entry: %8.3f s = %5.1f%% of vdk test (target <= 5%%)\n' "$c" "$(echo "100 * $c / $t" | bc -l)"
[ -n "${1:-}" ] || rm -rf "$work"
