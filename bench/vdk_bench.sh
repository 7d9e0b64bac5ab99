#!/usr/bin/env bash
# vdk benchmark on a mixed archive of about 300 MB (520 MiB unpacked) and 4000 entries (two thirds
# compressed text, one third stored noise): list, test, cat of the last entry and
# extract (everything on one thread per core and on one thread, and the last entry
# alone) against a full quarrow extraction
# of the same archive, each into a new folder (removing the last one is not timed). Page cache warm; each
# figure is the best of five runs.
#   bench/vdk_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
last=$("$vdk" list --format tsv mixed.vdk | tail -n 1 | cut -f7)

extract() { "$quarrow" mixed.vdk </dev/null; }
vdk_extract() { "$vdk" extract mixed.vdk -o out "$@"; }
fresh() { rm -rf mixed out; sync; }  # outside the clock: no earlier output to remove or write back
peak_kib() { # command...: its peak resident memory in KiB
  local file; file=$(mktemp)
  /usr/bin/time -f %M -o "$file" "$@" >/dev/null; cat "$file"; rm -f "$file"
}

seconds() { # command...: wall seconds of one run
  local start end; start=$EPOCHREALTIME; "$@" >/dev/null; end=$EPOCHREALTIME; echo "$end - $start" | bc -l
}
extract >/dev/null   # warm the page cache
# quarrow and vdk extract take turns, seven times each, so that a slower spell of
# this shared machine weighs on both: the best of each.
q="" x="" x1t=""
for _ in 1 2 3 4 5 6 7; do
  fresh; t=$(seconds extract); if [ -z "$q" ] || [ "$(echo "$t < $q" | bc -l)" = 1 ]; then q=$t; fi
  fresh; t=$(seconds vdk_extract); if [ -z "$x" ] || [ "$(echo "$t < $x" | bc -l)" = 1 ]; then x=$t; fi
  fresh; t=$(seconds vdk_extract --threads 1); if [ -z "$x1t" ] || [ "$(echo "$t < $x1t" | bc -l)" = 1 ]; then x1t=$t; fi
done
l=$(best "$vdk" list mixed.vdk)
t=$(best "$vdk" test --threads 1 mixed.vdk)
t2=$(best "$vdk" test --threads 2 mixed.vdk)
c=$(best "$vdk" cat mixed.vdk "$last")
fresh; x1=$(best vdk_extract "$last")
fresh; extract >/dev/null; vdk_extract
diff -r mixed out >/dev/null || { echo "vdk extract wrote other files than quarrow" >&2; exit 1; }
rm -rf out; xm=$(peak_kib "$vdk" extract mixed.vdk -o out)
rm -rf mixed out
printf 'archive: %s bytes, %s entries\n' "$(stat -c %s mixed.vdk)" "$entries"
printf 'quarrow (full extraction): %8.3f s\n' "$q"
printf 'vdk list:                  %8.3f s = %5.1f%% of quarrow (target <= 5%%)\n' "$l" "$(echo "100 * $l / $q" | bc -l)"
printf 'vdk test (one thread):     %8.3f s = %5.1f%% of quarrow (target <= 60%%)\n' "$t" "$(echo "100 * $t / $q" | bc -l)"
printf 'vdk test --threads 2:      %8.3f s = %5.2fx faster than one thread (target >= 1.6x)\n' "$t2" "$(echo "$t / $t2" | bc -l)"
printf 'vdk cat of the last entry: %8.3f s = %5.1f%% of vdk test (target <= 5%%)\n' "$c" "$(echo "100 * $c / $t" | bc -l)"
printf 'vdk extract (everything):  %8.3f s = %5.2fx quarrow (target <= 1.1x), peak %s KiB\n' "$x" "$(echo "$x / $q" | bc -l)" "$xm"
printf 'vdk extract --threads 1:   %8.3f s = %5.2fx quarrow; one thread per core %5.2fx faster (target >= 1.3x on 2)\n' \
  "$x1t" "$(echo "$x1t / $q" | bc -l)" "$(echo "$x1t / $x" | bc -l)"
printf 'vdk extract (last entry):  %8.3f s = %5.1f%% of vdk extract (target <= 5%%)\n' "$x1" "$(echo "100 * $x1 / $x" | bc -l)"
[ -n "${1:-}" ] || rm -rf "$work"
