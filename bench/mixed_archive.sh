# Sourced by the vdk benchmarks: builds quarrow and vdk, and makes the mixed archive
# of about 300 MB (520 MiB unpacked, 4000 entries: two thirds compressed text, one
# third stored noise) in the work folder, which it enters. Sets root, work, quarrow
# and vdk, and defines best. QUARROW_BENCH_MIB and QUARROW_BENCH_ENTRIES change the size.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:-$(mktemp -d)}"
mib=${QUARROW_BENCH_MIB:-520}
entries=${QUARROW_BENCH_ENTRIES:-4000}

bash "$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build --preset default --target quarrow vdk bench_archive >/dev/null
quarrow="$root/build/default/src/quarrow"
vdk="$root/build/default/src/vdk"

cd "$work"
[ -f mixed.vdk ] || "$root/build/default/tests/bench_archive" make mixed mixed.vdk Retail.txt "$mib" "$entries"

best() { # command...: the best wall seconds of five runs (bash's clock: no process to start)
  local best="" start end t
  for _ in 1 2 3 4 5; do
    start=$EPOCHREALTIME; "$@" >/dev/null 2>&1; end=$EPOCHREALTIME
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

fresh_best() { # command with OUT among its words...: the best of five runs, each writing a
  # folder of its own in place of OUT, made fresh (the last run's files removed
  # and written out) before the clock starts: removing 500 MB is not the command's time.
  local best="" start end t k word args
  for k in 1 2 3 4 5; do
    rm -rf "out.$k"; sync
    args=(); for word in "$@"; do args+=("${word//OUT/out.$k}"); done
    start=$EPOCHREALTIME; "${args[@]}" >/dev/null 2>&1; end=$EPOCHREALTIME
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    rm -rf "out.$k"
  done
  echo "$best"
}

# The thread counts a benchmark measures: 1, 2, 4 and all of them; and the Python
# module built, for the benchmarks that read through it.
all=$(nproc)
counts=(1 2 4)
[ "$all" -gt 4 ] && counts+=("$all")
build_module() { (cd "$root" && cmake --build --preset default --target _quarrow >/dev/null 2>&1) || true; }
