#!/usr/bin/env bash
# What --sync costs: the whole-process benchmark's scan of about 20 million
# lines (folva 1 over its older table) and the whole-catalogue benchmark's
# 1000 entries of 2000 lines (folva --all over their older tables), each
# without and with --sync, side by side in every round. Fails (status 1)
# when a table written with --sync differs from the one written without.
#
# Usage: sync_cost.sh FOLVA SCAN_GENERATOR CATALOGUE_GENERATOR
#   RUNS=N     rounds of each measurement (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 700 MB and is emptied at the end. Put it on the
#              disk the tables are meant for: a flush to tmpfs costs nothing.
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

scratch_dir folva-bench scan catalogue '*.time' '*.txt'

mkdir -p scan catalogue
"$scan_generator" scan >/dev/null || fail "the scan generator failed"
"$catalogue_generator" catalogue >/dev/null || fail "the catalogue generator failed"
scan_name=$(dd if=scan/INDEX bs=1 skip=128 count=8 2>/dev/null | tr -d ' \000')  # entry 1
(cd scan && "$folva" 1 >/dev/null) || fail "folva 1 failed"
(cd catalogue && "$folva" --all >/dev/null) || fail "folva --all failed"
entries=$(ls catalogue | grep -c '\.txt$')

one() { (cd scan && "$folva" "$@" 1 >/dev/null) || fail "folva $* 1 failed"; }
all() { (cd catalogue && "$folva" "$@" --all >/dev/null) || fail "folva $* --all failed"; }
rm -f *.time
for r in $(seq "$runs"); do
  echo "sync round $r of $runs ..." >&2
  sync
  elapsed one >>one.time
  cp "scan/$scan_name.txt" plain.txt
  sync
  elapsed one --sync >>one_sync.time
  cmp -s plain.txt "scan/$scan_name.txt" || fail "the table written with --sync differs"
  sync
  elapsed all >>all.time
  sync
  elapsed all --sync >>all_sync.time
done
paste one_sync.time one.time | awk '{ print $1 / $2 }' >one_ratio.time
paste all_sync.time all.time | awk '{ print $1 / $2 }' >all_ratio.time
echo "--sync: $(wc -l <"scan/$scan_name.txt") lines (folva 1) and $entries entries (folva --all)," \
  "over older tables; $runs rounds; file system $(stat -f -c %T .)"
printf '%-26s %10s %10s %10s\n' "" "median s" "min s" "max s"
for t in one one_sync all all_sync; do
  read -r med min max < <(stats "$t.time" 1)
  case $t in
    one) what="folva 1" ;;
    one_sync) what="folva --sync 1" ;;
    all) what="folva --all" ;;
    all_sync) what="folva --sync --all" ;;
  esac
  printf '%-26s %10.3f %10.3f %10.3f\n' "$what" "$med" "$min" "$max"
done
read -r o_med o_min o_max < <(stats one_ratio.time 1)
read -r a_med a_min a_max < <(stats all_ratio.time 1)
printf 'with/without, one scan    %6.2fx  (%.2f to %.2f)\n' "$o_med" "$o_min" "$o_max"
printf 'with/without, catalogue   %6.2fx  (%.2f to %.2f)\n' "$a_med" "$a_min" "$a_max"
