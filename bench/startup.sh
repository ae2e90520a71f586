#!/usr/bin/env bash
# Start-up cost: a whole folva process converting the bundled SI640 (entry
# 3, 2000 lines) in a scratch copy of sample/, against /bin/true, ROUNDS
# rounds (100 by default) with the two alternated, each started directly by
# posix_spawn (no shell, no pipe), the first of a round rotating. Prints
# the median and range of each one's wall time and CPU time (user and
# system), and folva's time over /bin/true's, the ratio of each round with
# its median and range, twice: with the table of the run before
# replaced at every run, and with it removed before every run (untimed), as
# at a scan's first conversion; the difference is the file system's work of
# freeing an older table.
#
# The entry is given as the argument (`folva 3`) where this folva takes
# one; an older folva, which ignores its arguments, reads it from standard
# input, a file holding "3" (the report says which).
#
# Usage: startup.sh FOLVA SPAWN_TIMER
#   ROUNDS=N   rounds (default 100)
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 FOLVA SPAWN_TIMER" >&2
  exit 2
fi
folva=$(realpath "$1")
timer=$(realpath "$2")
rounds=${ROUNDS:-100}
sample=$(cd "$(dirname "$0")/../sample" && pwd)

dir=$(mktemp -d "${TMPDIR:-/tmp}/folva-startup.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$sample"/* "$dir"
cd "$dir"
printf '3\n' >entry.in

if "$folva" 3 </dev/null >/dev/null 2>&1 && [ -f SI640.txt ]; then
  how="folva 3"
  command=("$folva" 3)
else
  how="folva < file holding 3"
  command=("$folva")
fi
# measure LABEL TARGET [TIMER OPTIONS...]: one series, reported.
measure() {
  local label=$1 target=$2
  shift 2
  rm -f SI640.txt
  "$timer" "$@" "$rounds" entry.in -- /bin/true -- "${command[@]}" >report.txt
  # Every run ended with status 0; with --remove the last run may have been
  # /bin/true's, after the table's removal.
  [ $# -gt 0 ] || [ -s SI640.txt ] || { echo "FAIL: folva wrote no SI640.txt"; exit 1; }
  read -r t_med t_lo t_hi _ _ _ tc_med tc_lo tc_hi _ <report.txt
  read -r f_med f_lo f_hi r_med r_lo r_hi fc_med fc_lo fc_hi _ < <(sed -n 2p report.txt)
  printf 'startup, %s (SI640, 2000 lines), %s, %d rounds alternated with /bin/true:\n' \
    "$how" "$label" "$rounds"
  printf '  %-10s %7.3f ms  (%.3f to %.3f)   CPU %.3f ms (%.3f to %.3f)\n' \
    /bin/true "$t_med" "$t_lo" "$t_hi" "$tc_med" "$tc_lo" "$tc_hi"
  printf '  %-10s %7.3f ms  (%.3f to %.3f)   CPU %.3f ms (%.3f to %.3f)\n' \
    folva "$f_med" "$f_lo" "$f_hi" "$fc_med" "$fc_lo" "$fc_hi"
  printf 'folva//bin/true %6.2fx  (per round, median; %.2f to %.2f)   target at most %s\n' \
    "$r_med" "$r_lo" "$r_hi" "$target"
}

measure "replacing the table of the run before" 1.6x
measure "no older table" 1.3x --remove SI640.txt
