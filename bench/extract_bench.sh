#!/usr/bin/env bash
# Extraction benchmark: about 1 GiB unpacked across a few thousand entries, half in
# a stored archive and half in a compressed one (text-like data). Prints throughput,
# peak memory, the stored run's time against cp of the same bytes, and the
# compressed run's time against the decoder alone on the same streams.
#   bench/extract_bench.sh [WORK_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$(mktemp -d)}"
mib=${QUARROW_BENCH_MIB:-512}
entries=${QUARROW_BENCH_ENTRIES:-1500}

bash "$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default --target quarrow bench_archive >/dev/null
quarrow="$root/build/default/src/quarrow"
tool="$root/build/default/tests/bench_archive"

seconds() { # command...: wall seconds of one run
  local start end
  start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

peak_kib() { # folder archive: peak resident KiB of a quarrow run
  (cd "$1" && echo | /usr/bin/time -v "$quarrow" "$2" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}')
}

run_quarrow() { (cd "$1" && "$quarrow" "$2" </dev/null >/dev/null); }

for kind in stored compressed; do
  dir="$work/$kind"; mkdir -p "$dir"
  [ -f "$dir/$kind.vdk" ] || "$tool" make "$kind" "$dir/$kind.vdk" "$dir/Retail.txt" "$mib" "$entries"
  run_quarrow "$dir" "$kind.vdk"                      # warm the page cache
  rm -rf "${dir:?}/$kind"
  t=$(seconds run_quarrow "$dir" "$kind.vdk")
  bytes=$(du -sb "$dir/$kind" | cut -f1)
  rm -rf "${dir:?}/$kind"
  peak=$(peak_kib "$dir" "$kind.vdk")
  printf '%-10s %6.0f MiB out in %6.3f s: %7.1f MiB/s, peak memory %6.1f MiB\n' \
    "$kind" "$(echo "$bytes / 1048576" | bc -l)" "$t" "$(echo "$bytes / 1048576 / $t" | bc -l)" \
    "$(echo "$peak / 1024" | bc -l)"
  if [ "$kind" = stored ]; then
    rm -rf "$dir/copy"; cp -r "$dir/$kind" "$dir/copy"; rm -rf "$dir/copy"   # warm
    c=$(seconds cp -r "$dir/$kind" "$dir/copy")
    rm -rf "$dir/copy"
    printf '           cp of the same files: %6.3f s; quarrow / cp = %.2f (target <= 1.30)\n' "$c" "$(echo "$t / $c" | bc -l)"
  else
    read -r d produced < <("$tool" decode "$dir/$kind.vdk")
    printf '           decoder alone: %6.3f s; quarrow / decoder = %.2f (target <= 1.25)\n' "$d" "$(echo "$t / $d" | bc -l)"
  fi
done
[ -n "${1:-}" ] || rm -rf "$work"
