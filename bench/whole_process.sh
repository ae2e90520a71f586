#!/usr/bin/env bash
# The whole-process benchmark: folva against a plain per-line fprintf loop
# and against cp of the finished table, on a scan of about 20 million lines
# (start 10.000, step 0.001), side by side in every round, and folva again
# replacing the table it wrote and cp over its older copy; then folva's
# peak resident memory for 10 thousand, 10 million and 20 million lines;
# the page of the 20-million-line entry (folva --html 1) against its
# conversion; with SPAWN_TIMER, last the start-up cost against /bin/true
# (bench/startup.sh); with CATALOGUE_GENERATOR as well, a catalogue of 1000
# entries of 2000 lines converted by one "folva --all" against 1000 runs of
# "echo N | folva", side by side in every round (bench/whole_catalogue.sh).
# Fails (status 1) when folva's table differs from the baseline's by a
# byte, or a table of "folva --all" from the dialogue's.
#
# Usage: whole_process.sh FOLVA BASELINE SCAN_GENERATOR [SPAWN_TIMER [CATALOGUE_GENERATOR]]
#   RUNS=N     rounds of each measurement (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 1.2 GB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  echo "usage: $0 FOLVA BASELINE SCAN_GENERATOR [SPAWN_TIMER [CATALOGUE_GENERATOR]]" >&2
  exit 2
fi
folva=$(realpath "$1")
baseline=$(realpath "$2")
generator=$(realpath "$3")
spawn_timer=${4:+$(realpath "$4")}
startup_script=$(realpath "$(dirname "$0")/startup.sh")
catalogue_generator=${5:+$(realpath "$5")}
catalogue_script=$(realpath "$(dirname "$0")/whole_catalogue.sh")
runs=${RUNS:-5}
timer=/usr/bin/time
if [ ! -x "$timer" ]; then
  echo "FAIL: $timer is missing (apt-get install time)" >&2
  exit 1
fi

if [ -n "${SCRATCH:-}" ]; then
  mkdir -p "$SCRATCH"
  dir=$(realpath "$SCRATCH")
  cleanup() { rm -f "$dir"/S20M* "$dir"/S10M* "$dir"/S10K* "$dir"/INDEX "$dir"/INDEX.html "$dir"/*.time "$dir"/*.log "$dir"/base.txt "$dir"/copy.txt; }
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/folva-bench.XXXXXX")
  cleanup() { rm -rf "$dir"; }
fi
trap cleanup EXIT
cd "$dir"

fail() {
  echo "FAIL: $*"
  exit 1
}

"$generator" "$dir" >/dev/null || fail "the scan generator failed"

# timed NAME OUTPUT COMMAND...: removes OUTPUT (unless KEEP is set),
# flushes earlier writes to disk so that they do not compete, runs COMMAND
# (standard input: the entry number) and appends "seconds peak-KiB" to
# NAME.time.
timed() {
  local name=$1 output=$2
  shift 2
  [ -n "${KEEP:-}" ] || rm -f "$output"
  sync
  local t0 t1
  t0=$(date +%s%N)
  printf '%s\n' "${ENTRY:-1}" | "$timer" -f %M -o rss.tmp "$@" >"$name.log" 2>&1 ||
    fail "$name exited with status $? ($(tr -d '\r' <"$name.log" | tail -n 1))"
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(tail -n 1 rss.tmp)" | awk '{ printf "%.6f %d\n", $1 / 1e6, $2 }' >>"$name.time"
}

for r in $(seq "$runs"); do
  echo "round $r of $runs ..." >&2
  ENTRY=1 timed folva S20M.txt "$folva"
  grep -q "Finished" folva.log || fail "folva did not finish: $(tr -d '\r' <folva.log | tail -n 1)"
  ENTRY=1 timed baseline base.txt "$baseline" 1 base.txt
  cmp -s S20M.txt base.txt || fail "folva's S20M.txt differs from the fprintf baseline: $(cmp S20M.txt base.txt 2>&1 | head -n 1)"
  ENTRY=1 timed cp copy.txt cp --reflink=never S20M.txt copy.txt
  # The same conversion replacing the table it wrote before, and cp over the
  # copy it made: what replacing an older file costs over writing a new one.
  KEEP=1 ENTRY=1 timed replacing S20M.txt "$folva"
  KEEP=1 ENTRY=1 timed cp-over copy.txt cp --reflink=never S20M.txt copy.txt
  cmp -s S20M.txt base.txt || fail "folva's S20M.txt, replacing an older one, differs from the fprintf baseline"
done
lines=$(wc -l <S20M.txt)
bytes=$(stat -c %s S20M.txt)

# The page of the 20-million-line entry, read from the same data file.
for r in $(seq "$runs"); do
  timed page INDEX.html "$folva" --html 1
  grep -q "1 entries, 1 plotted" page.log || fail "folva --html did not plot: $(tail -n 1 page.log)"
done
paste page.time folva.time | awk '{ print $1 / $3 }' >page-ratio.time

for r in $(seq "$runs"); do
  ENTRY=3 timed folva10k S10K.txt "$folva"
  ENTRY=2 timed folva10m S10M.txt "$folva"
done
# The shorter entries share the data file and the start, so their tables are
# the beginning of the long one.
for t in S10K.txt S10M.txt; do
  cmp -s -n "$(stat -c %s "$t")" "$t" base.txt || fail "folva's $t differs from the fprintf baseline"
done

paste folva.time baseline.time cp.time replacing.time cp-over.time |
  awk '{ print $3 / $1, $1 / $5, $7 / $1, $7 / $9 }' >ratio.time
read -r f_med f_min f_max < <(stats folva.time 1)
read -r b_med b_min b_max < <(stats baseline.time 1)
read -r c_med c_min c_max < <(stats cp.time 1)
read -r speedup speedup_min speedup_max < <(stats ratio.time 1)
read -r vs_cp vs_cp_min vs_cp_max < <(stats ratio.time 2)
read -r r_med r_min r_max < <(stats replacing.time 1)
read -r vs_new vs_new_min vs_new_max < <(stats ratio.time 3)
read -r o_med o_min o_max < <(stats cp-over.time 1)
read -r vs_cpo vs_cpo_min vs_cpo_max < <(stats ratio.time 4)

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "machine: $model, $(nproc) cores; $runs rounds; $lines lines, $bytes bytes; outputs identical"
awk -v n="$lines" 'BEGIN { printf "%-18s %10s %10s %10s %9s\n", "", "median s", "min s", "max s", "ns/line" }
  { printf "%-18s %10.3f %10.3f %10.3f %9.1f\n", $1, $2, $3, $4, $2 * 1e9 / n }' <<END
folva $f_med $f_min $f_max
fprintf-baseline $b_med $b_min $b_max
cp $c_med $c_min $c_max
folva-replacing $r_med $r_min $r_max
cp-over-the-copy $o_med $o_min $o_max
END
printf 'baseline/folva  %6.1fx  (%.1f to %.1f)   target at least 20x\n' "$speedup" "$speedup_min" "$speedup_max"
printf 'folva/cp        %6.2fx  (%.2f to %.2f)   target at most 1x\n' "$vs_cp" "$vs_cp_min" "$vs_cp_max"
printf 'replacing/new   %6.2fx  (%.2f to %.2f)   folva replacing an older table against writing a new one\n' "$vs_new" "$vs_new_min" "$vs_new_max"
printf 'replacing/cp-over %4.2fx  (%.2f to %.2f)   against cp over an older copy\n' "$vs_cpo" "$vs_cpo_min" "$vs_cpo_max"
read -r p_med p_min p_max < <(stats page.time 1)
read -r p_ratio p_ratio_min p_ratio_max < <(stats page-ratio.time 1)
printf 'folva --html 1  %6.3f s  (%.3f to %.3f)   %.2fx the conversion (%.2f to %.2f), target below 1x\n' \
  "$p_med" "$p_min" "$p_max" "$p_ratio" "$p_ratio_min" "$p_ratio_max"
for t in folva10k:10K folva10m:10M folva:20M; do
  read -r m lo hi < <(stats "${t%%:*}.time" 2)
  printf 'folva peak RSS, %3s lines: %6d KiB  (%d to %d)\n' "${t##*:}" "$m" "$lo" "$hi"
done
read -r m lo hi < <(stats baseline.time 2)
printf 'baseline peak RSS, 20M lines: %d KiB  (%d to %d)\n' "$m" "$lo" "$hi"
if [ -n "$spawn_timer" ]; then
  ROUNDS=${STARTUP_ROUNDS:-100} bash "$startup_script" "$folva" "$spawn_timer" ||
    fail "the start-up benchmark failed"
fi
# The whole catalogue, in a scratch directory of its own.
if [ -n "$catalogue_generator" ]; then
  RUNS=$runs bash "$catalogue_script" "$folva" "$catalogue_generator" ||
    fail "the whole-catalogue benchmark failed"
fi
