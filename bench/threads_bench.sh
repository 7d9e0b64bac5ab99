#!/usr/bin/env bash
# vdk test, extract and pack (fast level) on 1, 2, 4 and all threads, and the Python
# module reading every entry, on the mixed archive of about 300 MB (see
# mixed_archive.sh). Page cache warm; each figure is the best of five runs. For
# the before-and-after figures of a change to reading, checking, extraction or
# packing.
#   bench/threads_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
build_module

[ -d files ] || { "$quarrow" mixed.vdk </dev/null >/dev/null; mv mixed files; }

vdk_pack() { "$vdk" pack -q -e pc-retail -i files -l Retail.txt -o packed.vdk --level fast "$@"; }

"$vdk" test -q mixed.vdk >/dev/null  # warm the page cache
printf 'archive: %s bytes, %s entries; threads:' "$(stat -c %s mixed.vdk)" "$entries"
printf ' %8s' "${counts[@]}"
printf '\n'
for command in test extract pack; do
  printf '%-30s' "vdk $command (s)"
  for n in "${counts[@]}"; do
    case $command in
      test) t=$(best "$vdk" test -q --threads "$n" mixed.vdk) ;;
      extract) t=$(fresh_best "$vdk" extract -q mixed.vdk -o OUT --threads "$n") ;;
      pack) t=$(best vdk_pack --threads "$n") ;;
    esac
    printf ' %8.3f' "$t"
  done
  printf '\n'
done
rm -rf out packed.vdk
if PYTHONPATH="$root/build/default/python" /usr/bin/python3 -c 'import quarrow' 2>/dev/null; then
  t=$(best env PYTHONPATH="$root/build/default/python" /usr/bin/python3 -c '
import quarrow, sys
with quarrow.VdkFile("mixed.vdk") as archive:
    for info in archive.infolist():
        archive.read(info)')
  printf '%-30s %8.3f\n' "module: read every entry (s)" "$t"
fi
[ -n "${1:-}" ] || rm -rf "$work"
