#!/usr/bin/env bash
# vdk pack's peak memory and time on a folder of two large files, one of noise and
# one of text (500 MiB each by default; MIB changes it), at each level and with
# --store, on one thread and on two.
#   bench/pack_memory_bench.sh [MIB]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mib="${1:-500}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default --target vdk bench_archive >/dev/null
vdk="$root/build/default/src/vdk"
tool="$root/build/default/tests/bench_archive"

mkdir -p "$work/in"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/in/noise.bin"
"$tool" data text "$work/in/text.txt" "$mib"
printf 'noise.bin\r\ntext.txt\r\n' >"$work/list.txt"
printf 'folder: %d MiB of noise, %d MiB of text\n' "$mib" "$mib"
for mode in "--level fastest" "--level fast" "--level best" "--store"; do
  for threads in 1 2; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%M %e' -o "$work/time" "$vdk" pack -q -e pc-retail -i "$work/in" -l "$work/list.txt" \
      -o "$work/out.vdk" --threads "$threads" $mode
    read -r kib seconds <"$work/time"
    printf '%-14s --threads %d: peak %7.1f MiB, %6.2f s, archive %d bytes\n' "$mode" "$threads" \
      "$(echo "$kib / 1024" | bc -l)" "$seconds" "$(stat -c %s "$work/out.vdk")"
  done
done
