#!/usr/bin/env bash
# Every speed and memory goal in one run, each figure beside its peer on the same
# files: the mixed archive of about 300 MB (see mixed_archive.sh) and an archive of
# many small entries, at 1, 2, 4 and all threads. Peers: tar and pigz on a tar of
# the same files, cp of the archive, squashfuse on a squashfs image of them (all
# from Debian, installed by the setup script). Page cache warm; each time is the
# best of five runs. Prints one table: figure, time, peer, peer time, ratio, goal,
# met. CONTRIBUTING.md asks for it before and after every change to reading,
# decoding, extraction, packing, the mount or the in-order work.
#   bench/ratios.sh [WORK_FOLDER]
set -euo pipefail
source "$(dirname "$0")/mixed_archive.sh" "$@"
build_module
small_entries=${QUARROW_BENCH_SMALL_ENTRIES:-20000}

printf '%-34s %8s  %-22s %8s %7s  %-18s %s\n' figure time peer "peer" ratio goal met
row() { # figure time peer peer_time ratio goal met
  printf '%-34s %8.3f  %-22s %8s %7s  %-18s %s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7"
}
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }
meets() { [ "$(echo "$1" | bc -l)" = 1 ] && echo yes || echo NO; }
# Sets met for figure $1 at $n threads taking $2 s: never slower than on fewer
# threads (within 5%), and at all threads at least $3 times as fast as on one.
judge() {
  [ "$n" = 1 ] && one[$1]=$2
  met=$(meets "$2 <= ${prev[$1]:-$2} * 1.05")
  if [ "$n" = "$all" ] && [ "$met" = yes ]; then met=$(meets "${one[$1]} / $2 >= $3"); fi
  prev[$1]=$2
}

# The files of both archives, and their tars for the peers.
[ -d files ] || { "$quarrow" mixed.vdk </dev/null >/dev/null; mv mixed files; }
[ -f files.tar ] || tar -cf files.tar files
[ -f files.tar.gz ] || pigz -1 -c files.tar > files.tar.gz
if [ ! -f small.vdk ]; then
  "$root/build/default/tests/bench_archive" make mixed small.vdk small-list.txt 64 "$small_entries" >/dev/null
fi
[ -d small-files ] || "$vdk" extract -q small.vdk -n small-list.txt -o small-files
[ -f small.tar ] || tar -cf small.tar small-files
[ -f small.tar.gz ] || pigz -1 -c small.tar > small.tar.gz

for set in mixed small; do
  if [ $set = mixed ]; then archive=mixed.vdk list=Retail.txt folder=files tarball=files.tar
  else archive=small.vdk list=small-list.txt folder=small-files tarball=small.tar; fi
  "$vdk" test -q "$archive" -n "$list" >/dev/null  # warm the page cache
  declare -A one=() prev=()
  for n in "${counts[@]}"; do
    t=$(best "$vdk" test -q --threads "$n" "$archive" -n "$list")
    p=$(best pigz -t -p "$n" "$tarball.gz")
    goal="speed-up >= 5x at $all"; judge test "$t" 5
    row "$set: vdk test, $n threads" "$t" "pigz -t -p $n" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" "$goal" "$met"

    t=$(fresh_best "$vdk" extract -q "$archive" -n "$list" -o OUT --threads "$n")
    p=$(fresh_best sh -c "mkdir OUT && tar -xf '$tarball' -C OUT")
    goal="speed-up >= 2.5x at $all"; judge extract "$t" 2.5
    row "$set: vdk extract, $n threads" "$t" "tar -x" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" "$goal" "$met"

    for level in fast fastest; do
      t=$(best "$vdk" pack -q -e pc-retail -i "$folder" -l "$list" -o packed.vdk --level $level --threads "$n")
      p=$(best sh -c "pigz -1 -p $n -c '$tarball' > /dev/null")
      goal="speed-up >= 5x at $all"; judge "$level" "$t" 5
      row "$set: vdk pack $level, $n threads" "$t" "pigz -1 -p $n" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" \
        "$goal" "$met"
    done
  done
  rm -rf out packed.vdk
done

# update of one changed file of 1 MiB against cp of the archive.
changed=$(sed -n '100p' Retail.txt | tr -d '\r' | tr '\\' '/')
rm -rf changes && mkdir -p "changes/$(dirname "$changed")"
"$root/build/default/tests/bench_archive" data text "changes/$changed" 1 >/dev/null
t=$(best "$vdk" update -q mixed.vdk -i changes -o updated.vdk)
p=$(best cp mixed.vdk copy.vdk)
row "mixed: vdk update, 1 file" "$t" "cp" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" "<= 1.5x cp" \
  "$(meets "$t <= $p * 1.5")"
rm -f updated.vdk copy.vdk

# The mount: the first full read of every file, and cp -r out of it.
if [ -e /dev/fuse ] && command -v squashfuse >/dev/null; then
  [ -f files.squashfs ] || mksquashfs files files.squashfs -comp gzip -quiet -no-progress >/dev/null
  seconds() { local start end; start=$EPOCHREALTIME; "$@" >/dev/null 2>&1; end=$EPOCHREALTIME; echo "$end - $start" | bc -l; }
  read_all() { tar -cf - -C "$1" . | cat > /dev/null; }
  mkdir -p mnt squash
  first() { # mount command...: the best first full read of three fresh mounts
    local best="" t
    for _ in 1 2 3; do
      "$@"; t=$(seconds read_all mnt-now)
      fusermount3 -u mnt-now 2>/dev/null || umount mnt-now
      if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
      sleep 0.2
    done
    echo "$best"
  }
  rm -rf mnt-now; mkdir mnt-now
  t=$(first "$vdk" mount -q mixed.vdk mnt-now)
  p=$(first squashfuse files.squashfs mnt-now)
  row "mixed: first read through mount" "$t" "squashfuse" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" \
    "<= 0.25x squashfuse" "$(meets "$t <= $p * 0.25")"
  "$vdk" mount -q mixed.vdk mnt-now
  t=$(fresh_best cp -r mnt-now OUT)
  "$vdk" unmount mnt-now
  p=$(fresh_best "$vdk" extract -q mixed.vdk -o OUT)
  row "mixed: cp -r out of the mount" "$t" "vdk extract" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" \
    "<= 2x vdk extract" "$(meets "$t <= $p * 2")"
  # cp copies one file at a time: its own time from a folder bounds the row above.
  p=$(fresh_best cp -r files OUT)
  row "mixed: cp -r out of a folder" "$p" "-" "-" "-" "(cp's own floor)" "-"
  rm -rf out mnt-now mnt squash
else
  echo "(the mount's figures need /dev/fuse and squashfuse: left out)"
fi

# Hostile claims: a demo archive of 173 KB whose head claims 184 million entries,
# and the memory of listing 600,000 entries.
python3 - <<'EOF'
import random, struct
rng = random.Random(5)
body = bytearray(rng.randbytes(173 * 1024))
body[:4] = struct.pack("<I", 184_000_000)
open("claims.vdk", "wb").write(bytes(body))
n = 600_000
start = 8 + 4 * n
table = b"".join(struct.pack("<I", start + 5 * i) for i in range(n))
open("many.vdk", "wb").write(struct.pack("<II", 24, n) + table + (struct.pack("<I", 1) + b"x") * n)
EOF
t=$(best "$vdk" test -q claims.vdk -n /dev/null)
row "173 KB claiming 184M: vdk test" "$t" "-" "-" "-" "< 1 s" "$(meets "$t < 1")"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
kib=$(peak "$vdk" list many.vdk)
row "600,000 entries: vdk list (MiB)" "$(echo "$kib / 1024" | bc -l)" "-" "-" \
  "$(echo "$kib * 1024 / 600000" | bc)B/e" "<= 150 MiB" "$(meets "$kib <= 150 * 1024")"
if PYTHONPATH="$root/build/default/python" /usr/bin/python3 -c 'import quarrow' 2>/dev/null; then
  export PYTHONPATH="$root/build/default/python"
  kib=$(peak /usr/bin/python3 -c 'import quarrow; quarrow.VdkFile("many.vdk").infolist()')
  row "600,000 entries: module (MiB)" "$(echo "$kib / 1024" | bc -l)" "-" "-" "-" "<= 200 MiB" \
    "$(meets "$kib <= 200 * 1024")"
  t=$(best /usr/bin/python3 -c '
import quarrow
with quarrow.VdkFile("small.vdk", names="small-list.txt") as archive:
    for info in archive.infolist():
        with archive.open(info) as stream:
            while stream.read(1 << 16):
                pass')
  p=$(best "$vdk" test -q --threads 1 small.vdk -n small-list.txt)
  row "small: module open() of all" "$t" "vdk test --threads 1" "$(printf '%.3f' "$p")" "$(ratio "$t" "$p")" \
    "<= 1.5x" "$(meets "$t <= $p * 1.5")"
fi
rm -f claims.vdk many.vdk
[ -n "${1:-}" ] || rm -rf "$work"
