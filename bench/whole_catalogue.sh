#!/usr/bin/env bash
# The whole-catalogue benchmark. A catalogue of 1000 entries of 2000 lines:
# one "folva --all" writing new tables, the same replacing the tables of
# the run before, against REPLACE_LIMIT replacing those same tables from
# memory on as many threads as there are cores (the floor for replacing
# 1000 files in one directory), and 1000 runs of "echo N | folva" (the
# dialogue) in a copy of the catalogue. A catalogue of 10000 such entries:
# "folva --list" and "folva --html" against "folva --all" of it. Every
# round runs each once, the paired ones in alternating order, and reports
# wall time, CPU time (user and system) and peak memory of each with the
# per-round ratios, as medians and ranges. Fails (status 1) when a table of
# "folva --all" differs from the dialogue's by a byte. whole_process.sh
# runs it when given the generator.
#
# Usage: whole_catalogue.sh FOLVA CATALOGUE_GENERATOR [REPLACE_LIMIT]
#   RUNS=N     rounds (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 400 MB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 FOLVA CATALOGUE_GENERATOR [REPLACE_LIMIT]" >&2
  exit 2
fi
folva=$(realpath "$1")
catalogue_generator=$(realpath "$2")
replace_limit=${3:+$(realpath "$3")}
runs=${RUNS:-5}
if [ ! -x /usr/bin/time ]; then
  echo "FAIL: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi

scratch_dir folva-bench all each big '*.time' '*.log' '*.rusage'

mkdir -p all each big
"$catalogue_generator" all >/dev/null || fail "the catalogue generator failed"
"$catalogue_generator" big 10000 >/dev/null || fail "the catalogue generator failed"
cp all/* each/
entries=$(ls all | grep -c '^C[0-9]*$')
big_entries=$(ls big | grep -c '^C[0-9]*$')
cores=$(nproc)

# run_in DIR NAME COMMAND...: run_timed in DIR, the record kept here.
run_in() {
  local d=$1 name=$2
  shift 2
  (cd "$d" && run_timed "../$name" "$@") || fail "$name failed"
}
# limit: REPLACE_LIMIT over the tables of all/, its own time of replacing
# them recorded like a whole run's.
limit() {
  local out
  out=$("$replace_limit" all "$cores") || fail "$replace_limit failed"
  echo "${out% *} 0 0" >>limit.time
}
# html_and_all: the page of the large catalogue and its tables, their order
# alternating with the round.
html_and_all() {
  rm -f big/*.txt big/INDEX.html
  sync
  if [ $(($1 % 2)) -eq 1 ]; then
    run_in big html "$folva" --html
    sync
    run_in big big-all "$folva" --all
  else
    run_in big big-all "$folva" --all
    sync
    run_in big html "$folva" --html
  fi
}

rm -f ./*.time
for r in $(seq "$runs"); do
  echo "catalogue round $r of $runs ..." >&2
  rm -f all/*.txt each/*.txt
  sync
  run_in all all-new "$folva" --all
  grep -q "^$entries converted, 0 failed$" all-new.log || fail "folva --all: $(tail -n 1 all-new.log)"
  sync
  if [ -n "$replace_limit" ] && [ $((r % 2)) -eq 0 ]; then
    limit
    sync
  fi
  run_in all all-replacing "$folva" --all
  sync
  if [ -n "$replace_limit" ] && [ $((r % 2)) -eq 1 ]; then
    limit
    sync
  fi
  run_timed each bash -c 'cd each && for n in $(seq "$2"); do echo "$n" | "$1" >/dev/null || exit 1; done' \
    _ "$folva" "$entries" || fail "echo N | folva failed"
  for t in each/*.txt; do
    cmp -s "$t" "all/${t#each/}" || fail "folva --all's ${t#each/} differs from the dialogue's"
  done
  sync
  run_in big list "$folva" --list
  [ "$(wc -l <list.log)" -eq $((big_entries + 1)) ] || fail "folva --list listed $(wc -l <list.log) lines"
  html_and_all "$r"
  grep -q "^INDEX.html: $big_entries entries, $big_entries plotted$" html.log ||
    fail "folva --html: $(tail -n 1 html.log)"
done
[ "$(ls all/*.txt | wc -l)" -eq "$entries" ] || fail "folva --all wrote $(ls all/*.txt | wc -l) tables, not $entries"

echo "catalogue: $entries entries of $(wc -l <all/C0001.txt) lines (and one of $big_entries); $runs rounds; $cores cores; tables identical"
time_row "folva --all, new tables" all-new
time_row "folva --all, replacing" all-replacing
if [ -n "$replace_limit" ]; then
  read -r l_med l_min l_max < <(stats limit.time 1)
  printf '%-28s %7.3f s (%.3f to %.3f)\n' "replacing limit, $cores threads" "$l_med" "$l_min" "$l_max"
fi
time_row "$entries x echo N | folva" each
time_row "folva --list, $big_entries" list
time_row "folva --html, $big_entries" html
time_row "folva --all, $big_entries" big-all
paired_ratio each all-new 1 >each-ratio.time
ratio_row "each/all" each-ratio.time "target at least 40x"
paired_ratio all-replacing all-new 1 >replacing-ratio.time
ratio_row "all replacing/new" replacing-ratio.time ""
if [ -n "$replace_limit" ]; then
  paired_ratio all-replacing limit 1 >limit-ratio.time
  ratio_row "all replacing/limit" limit-ratio.time "target at most 1.3x"
fi
paired_ratio html big-all 1 >html-ratio.time
ratio_row "--html/--all, $big_entries" html-ratio.time "target at most 2x"
paired_ratio list big-all 1 >list-ratio.time
ratio_row "--list/--all, $big_entries" list-ratio.time ""
