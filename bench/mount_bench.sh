#!/usr/bin/env bash
# vdk mount benchmark on the mixed archive of about 300 MB (4000 entries, two thirds
# compressed): reading every file through the mount once against a full quarrow
# extraction of it, a reread of a compressed entry that the mount has cached (with
# the kernel's page cache dropped, so that the read reaches vdk), and the mount
# process's peak memory against the cache size. Needs /dev/fuse; run as root for
# the dropped page cache.
#   bench/mount_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
cache_mib=256
seconds() { local start end; start=$EPOCHREALTIME; "$@" >/dev/null; end=$EPOCHREALTIME; echo "$end - $start" | bc -l; }
drop_page_cache() { sync; echo 1 > /proc/sys/vm/drop_caches 2>/dev/null || true; }
# tar through a pipe: GNU tar reads nothing when its archive is /dev/null itself.
read_all() { tar -cf - mnt | cat > /dev/null; }

rm -rf mixed; "$quarrow" mixed.vdk </dev/null >/dev/null   # warm the archive into the page cache
q=""
for _ in 1 2 3; do
  rm -rf mixed; sync
  t=$(seconds sh -c "'$quarrow' mixed.vdk </dev/null"); if [ -z "$q" ] || [ "$(echo "$t < $q" | bc -l)" = 1 ]; then q=$t; fi
done

mkdir -p mnt
m=""
for _ in 1 2 3; do
  "$vdk" mount mixed.vdk mnt -q --cache-size ${cache_mib}M
  t=$(seconds read_all); if [ -z "$m" ] || [ "$(echo "$t < $m" | bc -l)" = 1 ]; then m=$t; fi
  pid=$(pgrep -n -f "vdk mount mixed.vdk mnt")
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  diff -r mixed mnt >/dev/null || { echo "the mount shows other files than quarrow writes" >&2; "$vdk" unmount mnt; exit 1; }
  "$vdk" unmount mnt
  sleep 0.2
done

# The largest compressed entry: its first read decodes it, the reread is served
# from the mount's cache.
big=$("$vdk" list --format tsv mixed.vdk | awk -F'\t' '$2 == "lz" {print $4 "\t" $7}' | sort -n | tail -n 1 | cut -f2)
"$vdk" mount mixed.vdk mnt -q
drop_page_cache; first=$(seconds cat "mnt/$big")
drop_page_cache; again=$(seconds cat "mnt/$big")
"$vdk" unmount mnt
rm -rf mixed mnt

printf 'archive: %s bytes, %s entries\n' "$(stat -c %s mixed.vdk)" "$entries"
printf 'quarrow (full extraction):         %8.3f s\n' "$q"
printf 'every file read through the mount: %8.3f s = %4.2fx quarrow (target <= 2.5x)\n' "$m" "$(echo "$m / $q" | bc -l)"
printf 'peak memory of the mount:          %8d KiB (target <= %d KiB: cache %d MiB + 32 MiB)\n' "$peak" $(( (cache_mib + 32) * 1024 )) "$cache_mib"
printf 'first read of %s: %.4f s (decoded); reread: %.4f s (from the cache, no decode)\n' "$big" "$first" "$again"
[ -n "${1:-}" ] || rm -rf "$work"
