#!/usr/bin/env bash
# The table formats' whole-process benchmark: on the scan of 20 million
# points (start 10.000, step 0.001), "folva --format F 1" for each format
# (xy, xye, csv, gsas, cif and the classic) against cp of the table it wrote, side by
# side in every round; then the peak resident memory of --format xy for 10
# thousand, 10 million and 20 million points. Fails (status 1) when a table
# lacks a point or its first or last abscissa is not the exact one.
#
# Usage: formats.sh FOLVA SCAN_GENERATOR
#   RUNS=N     rounds of each measurement (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 1.5 GB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -ne 2 ]; then
  echo "usage: $0 FOLVA SCAN_GENERATOR" >&2
  exit 2
fi
folva=$(realpath "$1")
generator=$(realpath "$2")
runs=${RUNS:-5}
timer=/usr/bin/time
if [ ! -x "$timer" ]; then
  echo "FAIL: $timer is missing (apt-get install time)" >&2
  exit 1
fi

scratch_dir folva-formats 'S20M*' 'S10M*' 'S10K*' INDEX '*.time' '*.log' 'copy.*'

fail() {
  echo "FAIL: $*"
  exit 1
}

"$generator" "$dir" >/dev/null || fail "the scan generator failed"

# table_of FORMAT: the table that --format FORMAT writes.
table_of() {
  case $1 in classic) echo S20M.txt ;; gsas) echo S20M.fxye ;; *) echo "S20M.$1" ;; esac
}

# timed NAME OUTPUT COMMAND...: removes OUTPUT, flushes earlier writes to
# disk so that they do not compete, runs COMMAND and appends
# "seconds peak-KiB" to NAME.time.
timed() {
  local name=$1 output=$2
  shift 2
  rm -f "$output"
  sync
  local t0 t1
  t0=$(date +%s%N)
  "$timer" -f %M -o rss.tmp "$@" </dev/null >"$name.log" 2>&1 ||
    fail "$name exited with status $? ($(tail -n 1 "$name.log"))"
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(tail -n 1 rss.tmp)" | awk '{ printf "%.6f %d\n", $1 / 1e6, $2 }' >>"$name.time"
}

# check TABLE: 20 million points from 10.000 to 20009.999, after the
# header's lines (xy, xye) or row (csv).
check() {
  local table=$1
  awk -F '[\t,]' -v t="$table" '
    /^#/ || /^abscissa/ { next }
    { if (n == 0) first = $1; last = $1; n++ }
    END {
      if (n != 20000000 || first != "10.000" || last != "20009.999") {
        printf "%s: %d points, from %s to %s\n", t, n, first, last; exit 1
      }
    }' "$table" || fail "$table is not the exact table of 20 million points"
}

formats=${FORMATS:-xy xye csv gsas cif classic}
for r in $(seq "$runs"); do
  echo "round $r of $runs ..." >&2
  # Each round starts with another format, so that none always runs first.
  read -r -a list <<<"$formats"
  for i in "${!list[@]}"; do
    f=${list[(i + r - 1) % ${#list[@]}]}
    table=$(table_of "$f")
    timed "$f" "$table" "$folva" --format "$f" 1
    timed "cp-$f" "copy.$f" cp --reflink=never "$table" "copy.$f"
  done
done
for f in $formats; do
  case $f in xy | xye | csv) check "S20M.$f" ;; esac
done
# The fxye's and the CIF's point counts and ends, in their own units.
case " $formats " in *" gsas "*)
  awk '/^BANK/ { b = 1; next } b { if (n == 0) first = $1; last = $1; n++ }
    END { exit !(n == 20000000 && first == "1000.0" && last == "2000999.9") }' S20M.fxye ||
    fail "S20M.fxye is not the exact table of 20 million points" ;;
esac
case " $formats " in *" cif "*)
  grep -q '^_pd_meas_2theta_range_max 20009.999$' S20M.cif &&
    [ "$(awk 'b { n++ } /^_pd_meas_counts_total/ { b = 1 } END { print n }' S20M.cif)" = 20000000 ] ||
    fail "S20M.cif is not the exact table of 20 million points" ;;
esac

for r in $(seq "$runs"); do
  timed xy10k S10K.xy "$folva" --format xy 3
  timed xy10m S10M.xy "$folva" --format xy 2
done

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "machine: $model, $(nproc) cores; $runs rounds; 20000000 points"
printf '%-8s %12s %10s %10s %10s   %s\n' format bytes "median s" "min s" "max s" "folva/cp, median (min to max) of the rounds"
for f in $formats; do
  paste "$f.time" "cp-$f.time" | awk '{ print $1 / $3 }' >"ratio-$f.time"
  read -r m lo hi < <(stats "$f.time" 1)
  read -r q qlo qhi < <(stats "ratio-$f.time" 1)
  table=$(table_of "$f")
  printf '%-8s %12d %10.3f %10.3f %10.3f   %.2fx (%.2f to %.2f)\n' "$f" "$(stat -c %s "$table")" \
    "$m" "$lo" "$hi" "$q" "$qlo" "$qhi"
done
read -r c clo chi < <(stats "cp-${formats%% *}.time" 1)
printf '%-8s %12s %10.3f %10.3f %10.3f   (cp of the first format'"'"'s table)\n' cp "" "$c" "$clo" "$chi"
echo "target: xy at most 1x cp; gsas and cif at most 1.1x cp"
for t in xy10k:10K xy10m:10M xy:20M; do
  read -r m lo hi < <(stats "${t%%:*}.time" 2)
  printf 'folva --format xy peak RSS, %3s points: %6d KiB  (%d to %d)\n' "${t##*:}" "$m" "$lo" "$hi"
done
