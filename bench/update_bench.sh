#!/usr/bin/env bash
# vdk update on the mixed archive of about 300 MB (see mixed_archive.sh) with one
# changed file of 1 MiB, against cp of the archive and a full vdk pack of its
# folder. Page cache warm; each time is the best of five runs.
#   bench/update_bench.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"

[ -d mixed ] || "$quarrow" mixed.vdk </dev/null >/dev/null
changed=$(sed -n '100p' Retail.txt | tr -d '\r' | tr '\\' '/')
rm -rf changes && mkdir -p "changes/$(dirname "$changed")"
"$root/build/default/tests/bench_archive" data text "changes/$changed" 1 >/dev/null

c=$(best cp mixed.vdk copy.vdk)
u=$(best "$vdk" update -q mixed.vdk -i changes -o updated.vdk)
u1=$(best "$vdk" update -q mixed.vdk -i changes -o updated.vdk --threads 1)
p=$(best "$vdk" pack -q -e pc-retail -i mixed -l Retail.txt -o full.vdk)
"$vdk" test -q updated.vdk >/dev/null || { echo "the updated archive does not test sound" >&2; exit 1; }
printf 'archive: %s bytes; one entry changed (%s, 1 MiB)\n' "$(stat -c %s mixed.vdk)" "$changed"
printf 'cp of the archive:           %7.3f s\n' "$c"
printf 'vdk update:                  %7.3f s = %5.2fx cp (target <= 1.5x)\n' "$u" "$(echo "$u / $c" | bc -l)"
printf 'vdk update --threads 1:      %7.3f s = %5.2fx cp\n' "$u1" "$(echo "$u1 / $c" | bc -l)"
printf 'vdk pack of the whole folder: %7.3f s = %5.1fx vdk update\n' "$p" "$(echo "$p / $u" | bc -l)"
rm -f copy.vdk updated.vdk full.vdk
