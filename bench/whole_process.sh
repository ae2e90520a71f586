#!/usr/bin/env bash
# The whole-process benchmark, on a scan of about 20 million lines (start
# 10.000, step 0.001). In every round: folva writing a new table against cp
# of the finished table to a new file, then folva replacing the table it
# wrote against cp over its older copy (each pair in an order alternating
# with the round), the same conversion as a plain per-line fprintf loop,
# and the page of the entry (folva --html 1). Reports each one's wall time,
# CPU time (user and system) and peak memory, and the per-round ratios, as
# medians and ranges. Then folva's peak memory for 10 thousand and 10
# million lines; with SPAWN_TIMER, the start-up cost against /bin/true
# (bench/startup.sh); with CATALOGUE_GENERATOR as well, the whole-catalogue
# benchmark (bench/whole_catalogue.sh, given REPLACE_LIMIT when there is
# one). Fails (status 1) when a table differs from the baseline's by a byte.
#
# Usage: whole_process.sh FOLVA BASELINE SCAN_GENERATOR [SPAWN_TIMER [CATALOGUE_GENERATOR [REPLACE_LIMIT]]]
#   RUNS=N     rounds of each measurement (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 1.6 GB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -lt 3 ] || [ $# -gt 6 ]; then
  echo "usage: $0 FOLVA BASELINE SCAN_GENERATOR [SPAWN_TIMER [CATALOGUE_GENERATOR [REPLACE_LIMIT]]]" >&2
  exit 2
fi
folva=$(realpath "$1")
baseline=$(realpath "$2")
generator=$(realpath "$3")
spawn_timer=${4:+$(realpath "$4")}
startup_script=$(realpath "$(dirname "$0")/startup.sh")
catalogue_generator=${5:+$(realpath "$5")}
replace_limit=${6:+$(realpath "$6")}
catalogue_script=$(realpath "$(dirname "$0")/whole_catalogue.sh")
runs=${RUNS:-5}
if [ ! -x /usr/bin/time ]; then
  echo "FAIL: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi

scratch_dir folva-bench 'S20M*' 'S10M*' 'S10K*' INDEX INDEX.html '*.time' '*.log' '*.rusage' '*.in' 'base*.txt' copy.txt

"$generator" "$dir" >/dev/null || fail "the scan generator failed"
for n in 1 2 3; do echo "$n" >"entry$n.in"; done

# timed NAME ENTRY COMMAND...: flushes earlier writes to disk so that they
# do not compete, then runs COMMAND with the entry number as its standard
# input (run_timed).
timed() {
  local name=$1 entry=$2
  shift 2
  sync
  TIMED_INPUT=entry$entry.in run_timed "$name" "$@" || exit 1
}
# in_order ROUND A B: runs the timed steps A then B in odd rounds, B then A
# in even ones (each a function).
in_order() {
  if [ $(($1 % 2)) -eq 1 ]; then "$2"; "$3"; else "$3"; "$2"; fi
}
folva_new() {
  rm -f S20M.txt
  timed folva 1 "$folva"
  grep -q "Finished" folva.log || fail "folva did not finish: $(tr -d '\r' <folva.log | tail -n 1)"
}
cp_new() {
  rm -f copy.txt
  timed cp 1 cp --reflink=never base.txt copy.txt
}
folva_replacing() { timed replacing 1 "$folva"; }
cp_over() { timed cp-over 1 cp --reflink=never base.txt copy.txt; }

# The baseline's table, which every table of folva's must equal.
echo "the fprintf baseline's table ..." >&2
TIMED_INPUT=entry1.in run_timed baseline-first "$baseline" 1 base.txt || exit 1
rm -f ./*.time
for r in $(seq "$runs"); do
  echo "round $r of $runs ..." >&2
  in_order "$r" folva_new cp_new
  cmp -s S20M.txt base.txt || fail "folva's S20M.txt differs from the fprintf baseline: $(cmp S20M.txt base.txt 2>&1 | head -n 1)"
  # What replacing an older file costs over writing a new one.
  in_order "$r" folva_replacing cp_over
  cmp -s S20M.txt base.txt || fail "folva's S20M.txt, replacing an older one, differs from the fprintf baseline"
  rm -f base-run.txt
  timed baseline 1 "$baseline" 1 base-run.txt
  cmp -s base-run.txt base.txt || fail "the fprintf baseline's tables differ"
  # The page of the 20-million-line entry, read from the same data file.
  rm -f INDEX.html
  timed page 1 "$folva" --html 1
  grep -q "1 entries, 1 plotted" page.log || fail "folva --html did not plot: $(tail -n 1 page.log)"
done
rm -f base-run.txt copy.txt
lines=$(wc -l <S20M.txt)
bytes=$(stat -c %s S20M.txt)

for r in $(seq "$runs"); do
  rm -f S10K.txt S10M.txt
  timed folva10k 3 "$folva"
  timed folva10m 2 "$folva"
done
# The shorter entries share the data file and the start, so their tables are
# the beginning of the long one.
for t in S10K.txt S10M.txt; do
  cmp -s -n "$(stat -c %s "$t")" "$t" base.txt || fail "folva's $t differs from the fprintf baseline"
done

model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
echo "machine: $model, $(nproc) cores; $runs rounds; $lines lines, $bytes bytes; outputs identical"
time_row "folva, new table" folva
time_row "cp, new file" cp
time_row "folva, replacing" replacing
time_row "cp over its older copy" cp-over
time_row "fprintf baseline" baseline
time_row "folva --html 1" page
time_row "folva, 10K lines" folva10k
time_row "folva, 10M lines" folva10m
awk -v n="$lines" '{ print $1 * 1e9 / n }' folva.time >ns-per-line.time
read -r ns ns_min ns_max < <(stats ns-per-line.time 1)
printf '%-28s %6.1f ns (%.1f to %.1f)\n' "folva, a line" "$ns" "$ns_min" "$ns_max"
paired_ratio baseline folva 1 >speedup.time
ratio_row "baseline/folva" speedup.time "target at least 20x"
paired_ratio folva cp 1 >vs-cp.time
ratio_row "folva/cp, new" vs-cp.time "target at most 1x"
paired_ratio replacing cp-over 1 >vs-cp-over.time
ratio_row "replacing/cp over" vs-cp-over.time "target at most 0.7x"
paired_ratio replacing folva 1 >vs-new.time
ratio_row "replacing/new" vs-new.time ""
paired_ratio page folva 1 >page-ratio.time
ratio_row "--html 1/conversion" page-ratio.time "target below 1x"
read -r c c_min c_max < <(stats folva.time 2)
printf '%-28s %6.3f s (%.3f to %.3f)   target at most 0.40 s\n' "folva CPU, new table" "$c" "$c_min" "$c_max"
if [ -n "$spawn_timer" ]; then
  ROUNDS=${STARTUP_ROUNDS:-100} bash "$startup_script" "$folva" "$spawn_timer" ||
    fail "the start-up benchmark failed"
fi
# The whole catalogue, in a scratch directory of its own.
if [ -n "$catalogue_generator" ]; then
  RUNS=$runs bash "$catalogue_script" "$folva" "$catalogue_generator" ${replace_limit:+"$replace_limit"} ||
    fail "the whole-catalogue benchmark failed"
fi
