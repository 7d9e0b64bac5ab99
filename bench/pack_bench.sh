#!/usr/bin/env bash
# Compression speed and ratio of vdk pack at each level on text-like and binary
# data, beside gzip -6 and gzip -9 on the same bytes.
#   bench/pack_bench.sh [MIB]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mib="${1:-16}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default --target vdk bench_archive >/dev/null
pack="$root/build/default/src/vdk"
tool="$root/build/default/tests/bench_archive"

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
row() { # name bytes-in bytes-out seconds
  printf '%-8s %-12s %7.1f MB/s   ratio %5.3f\n' "$1" "$2" "$(echo "$3 / 1000000 / $5" | bc -l)" "$(echo "$4 / $3" | bc -l)"
}

printf 'input: %d MiB of each kind; ratio = output / input\n' "$mib"
for kind in text binary; do
  mkdir -p "$work/$kind"
  "$tool" data "$kind" "$work/$kind/data.bin" "$mib"
  printf 'data.bin\n' > "$work/$kind/list.txt"
  size=$(stat -c %s "$work/$kind/data.bin")
  for level in fast best; do
    t=$(seconds "$pack" pack -q -e pc-retail -i "$work/$kind" -l "$work/$kind/list.txt" -o "$work/$kind.vdk" -L "$level")
    row "$kind" "quarrow $level" "$size" "$(( $(stat -c %s "$work/$kind.vdk") - 16 ))" "$t"
  done
  for level in 6 9; do
    t=$(seconds sh -c "gzip -$level -c '$work/$kind/data.bin' > '$work/$kind.gz'")
    row "$kind" "gzip -$level" "$size" "$(stat -c %s "$work/$kind.gz")" "$t"
  done
done
