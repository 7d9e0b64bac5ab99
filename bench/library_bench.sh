#!/usr/bin/env bash
# Library benchmark: the cost of reading the last entry of a large sound archive
# alone against reading every entry, and quarrow's peak memory on a 9-byte archive
# whose head claims 419,463,168 entries (its table slots past the end take none).
#   bench/library_bench.sh [WORK_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$(mktemp -d)}"
mib=${QUARROW_BENCH_MIB:-300}
entries=${QUARROW_BENCH_ENTRIES:-3000}

bash "$root/scripts/setup.sh"
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target quarrow bench_archive read_bench >/dev/null
build="$root/build/bench"

archive="$work/mixed.vdk"
[ -f "$archive" ] || "$build/tests/bench_archive" make compressed "$archive" "$work/Retail.txt" "$mib" "$entries"
"$build/bench/read_bench" all "$archive" >/dev/null   # warm the page cache
read -r all count bytes < <("$build/bench/read_bench" all "$archive")
read -r last _ lastBytes < <("$build/bench/read_bench" last "$archive")
printf 'read every entry: %u entries, %.0f MiB in %.3f s\n' "$count" "$(echo "$bytes / 1048576" | bc -l)" "$all"
printf 'read the last entry alone: %u bytes in %.6f s = %.4f%% of reading all\n' \
  "$lastBytes" "$last" "$(echo "100 * $last / $all" | bc -l)"

# 419,463,168 little-endian, one table slot, one byte of the next: entry 0 and the
# last entry are present, every one between is absent. The list names entry 0 only,
# so the run ends at the last entry with EStringListError, as specified.
printf '\x00\x80\x00\x19\x07\x00\x00\x00\x00' > "$work/huge.vdk"
printf '\r\n' > "$work/Demo.txt"
peak=$(cd "$work" && { /usr/bin/time -f %M "$build/src/quarrow" huge.vdk </dev/null 2>&1 >/dev/null || true; } | tail -n 1)
printf 'quarrow on a 9-byte archive of 419,463,168 entries: peak memory %.1f MiB (target < 64)\n' \
  "$(echo "$peak / 1024" | bc -l)"
[ -n "${1:-}" ] || rm -rf "$work"
