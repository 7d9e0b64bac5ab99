#!/usr/bin/env bash
# Compression speed and ratio of vdk pack at each level on one thread, on C headers
# (this machine's own), text-like and binary data, beside gzip -1, -6 and -9 on the
# same bytes in the same run, each the best of three runs; then vdk pack on one and
# on two threads at each level, on the files of a mixed archive (two thirds text,
# one third noise, in entries of about 130 KiB).
#   bench/pack_bench.sh [MIB] [MIXED_MIB]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mib="${1:-16}"
mixed_mib="${2:-96}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default --target quarrow vdk bench_archive >/dev/null
pack="$root/build/default/src/vdk"
tool="$root/build/default/tests/bench_archive"

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
best_of_3() { local best="" t; for _ in 1 2 3; do t=$(seconds "$@"); if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi; done; echo "$best"; }
row() { # kind what bytes-in bytes-out seconds
  printf '%-8s %-16s %7.3f s %7.1f MB/s   ratio %5.3f\n' "$1" "$2" "$5" "$(echo "$3 / 1000000 / $5" | bc -l)" "$(echo "$4 / $3" | bc -l)"
}

printf 'input: %d MiB of each kind; ratio = output / input\n' "$mib"
for kind in headers text binary; do
  mkdir -p "$work/$kind"
  if [ "$kind" = headers ]; then
    # (cat stops early, on a closed pipe, once head has enough.)
    (find /usr/include -name '*.h' -type f | LC_ALL=C sort | xargs cat 2>/dev/null || true) |
      head -c $((mib << 20)) > "$work/$kind/data.bin"
  else
    "$tool" data "$kind" "$work/$kind/data.bin" "$mib"
  fi
  printf 'data.bin\n' > "$work/$kind/list.txt"
  size=$(stat -c %s "$work/$kind/data.bin")
  for level in fastest fast best; do
    t=$(best_of_3 "$pack" pack -q --threads 1 -e pc-retail -i "$work/$kind" -l "$work/$kind/list.txt" -o "$work/$kind.vdk" --level "$level")
    row "$kind" "vdk $level" "$size" "$(( $(stat -c %s "$work/$kind.vdk") - 16 ))" "$t"
  done
  for level in 1 6 9; do
    t=$(best_of_3 sh -c "gzip -$level -c '$work/$kind/data.bin' > '$work/$kind.gz'")
    row "$kind" "gzip -$level" "$size" "$(stat -c %s "$work/$kind.gz")" "$t"
  done
done

# Threads: the files of a mixed archive packed again, best of three runs each.
"$tool" make mixed "$work/mixed.vdk" "$work/Retail.txt" "$mixed_mib" $((mixed_mib * 8)) >/dev/null
(cd "$work" && "$root/build/default/src/quarrow" mixed.vdk </dev/null >/dev/null)
size=$(du -sb "$work/mixed" | cut -f1)
printf 'mixed: %d MiB in %d files\n' "$mixed_mib" $((mixed_mib * 8))
for level in fastest fast best; do
  one=$(best_of_3 "$pack" pack -q --threads 1 -e pc-retail -i "$work/mixed" -l "$work/Retail.txt" -o "$work/one.vdk" -L "$level")
  two=$(best_of_3 "$pack" pack -q --threads 2 -e pc-retail -i "$work/mixed" -l "$work/Retail.txt" -o "$work/two.vdk" -L "$level")
  cmp -s "$work/one.vdk" "$work/two.vdk" || { echo "two threads wrote another archive" >&2; exit 1; }
  printf '%-7s one thread %6.1f MB/s, two threads %6.1f MB/s = %4.2fx (target >= 1.7x)\n' "$level" \
    "$(echo "$size / 1000000 / $one" | bc -l)" "$(echo "$size / 1000000 / $two" | bc -l)" "$(echo "$one / $two" | bc -l)"
done
