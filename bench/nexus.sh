#!/usr/bin/env bash
# The NeXus file's whole-process benchmark: "folva --nexus" on the scan of
# 20 million points (entry 1 of the whole-process catalogue) and on a
# catalogue of 1000 entries of 2000 points, each against cp of the
# INDEX.nxs it wrote, side by side in every round, with the peak resident
# memory of each run. The goals: at most 1.3x cp, at most 16 MB (16384 KiB)
# of peak memory. Fails (status 1) when a run fails or its file is not the
# size the points need.
#
# Usage: nexus.sh FOLVA SCAN_GENERATOR CATALOGUE_GENERATOR
#   RUNS=N     rounds of each measurement (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 700 MB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -ne 3 ]; then
  echo "usage: $0 FOLVA SCAN_GENERATOR CATALOGUE_GENERATOR" >&2
  exit 2
fi
folva=$(realpath "$1")
scan_generator=$(realpath "$2")
catalogue_generator=$(realpath "$3")
runs=${RUNS:-5}
timer=/usr/bin/time
[ -x "$timer" ] || fail "$timer is missing (apt-get install time)"

scratch_dir folva-nexus scan catalogue '*.time' '*.log' 'copy.nxs'
mkdir -p scan catalogue
"$scan_generator" scan >/dev/null || fail "the scan generator failed"
"$catalogue_generator" catalogue 1000 >/dev/null || fail "the catalogue generator failed"

# timed NAME DIRECTORY OUTPUT COMMAND...: removes OUTPUT, flushes earlier
# writes to disk so that they do not compete, runs COMMAND in DIRECTORY and
# appends "seconds peak-KiB" to NAME.time.
timed() {
  local name=$1 where=$2 output=$3
  shift 3
  rm -f "$output"
  sync
  local t0 t1
  t0=$(date +%s%N)
  (cd "$where" && "$timer" -f %M -o "$dir/rss.tmp" "$@" </dev/null >"$dir/$name.log" 2>&1) ||
    fail "$name exited with status $? ($(tail -n 1 "$dir/$name.log"))"
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(tail -n 1 "$dir/rss.tmp")" |
    awk '{ printf "%.6f %d\n", $1 / 1e6, $2 }' >>"$dir/$name.time"
}

for r in $(seq "$runs"); do
  echo "round $r of $runs ..." >&2
  timed scan scan scan/INDEX.nxs "$folva" --nexus 1
  timed cp-scan . copy.nxs cp --reflink=never scan/INDEX.nxs copy.nxs
  timed catalogue catalogue catalogue/INDEX.nxs "$folva" --nexus
  timed cp-catalogue . copy.nxs cp --reflink=never catalogue/INDEX.nxs copy.nxs
done
# Every point's 26 bytes (three doubles and the sample) are there.
[ "$(stat -c %s scan/INDEX.nxs)" -ge 520000000 ] || fail "scan/INDEX.nxs is too small"
[ "$(stat -c %s catalogue/INDEX.nxs)" -ge 52000000 ] || fail "catalogue/INDEX.nxs is too small"
grep -qx 'INDEX.nxs: 1000 entries' catalogue.log || fail "catalogue.log: $(cat catalogue.log)"

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "machine: $model, $(nproc) cores; $runs rounds"
printf '%-10s %11s %9s %9s %9s %10s   %s\n' run bytes "median s" "min s" "max s" "peak KiB" \
  "folva/cp, median (min to max)"
for run in scan catalogue; do
  paste "$run.time" "cp-$run.time" | awk '{ print $1 / $3 }' >"ratio-$run.time"
  read -r m lo hi < <(stats "$run.time" 1)
  read -r q qlo qhi < <(stats "ratio-$run.time" 1)
  read -r rss _ rsshi < <(stats "$run.time" 2)
  printf '%-10s %11d %9.3f %9.3f %9.3f %10d   %.2fx (%.2f to %.2f)\n' "$run" \
    "$(stat -c %s "$run/INDEX.nxs")" "$m" "$lo" "$hi" "$rsshi" "$q" "$qlo" "$qhi"
  read -r c clo chi < <(stats "cp-$run.time" 1)
  printf '%-10s %11s %9.3f %9.3f %9.3f\n' "cp" "" "$c" "$clo" "$chi"
done
echo "targets: at most 1.3x cp, peak at most 16384 KiB"
