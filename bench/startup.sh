#!/usr/bin/env bash
# Start-up cost: a whole folva process converting the bundled SI640 (entry
# 3, 2000 lines) in a scratch copy of sample/, against /bin/true, ROUNDS
# rounds (100 by default) with the two alternated, each started directly by
# posix_spawn (no shell, no pipe). Prints the median and range of each and
# folva's time over /bin/true's, twice: with the table of the run before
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
# measure LABEL [TIMER OPTIONS...]: one series, reported.
measure() {
  local label=$1
  shift
  rm -f SI640.txt
  "$timer" "$@" "$rounds" entry.in -- /bin/true -- "${command[@]}" >report.txt
  [ -s SI640.txt ] || { echo "FAIL: folva wrote no SI640.txt"; exit 1; }
  read -r t_med t_lo t_hi _ <report.txt
  read -r f_med f_lo f_hi r_med r_lo r_hi _ < <(sed -n 2p report.txt)
  printf 'startup, %s (SI640, 2000 lines), %s, %d rounds alternated with /bin/true:\n' \
    "$how" "$label" "$rounds"
  printf '  %-10s %7.3f ms  (%.3f to %.3f)\n' /bin/true "$t_med" "$t_lo" "$t_hi"
  printf '  %-10s %7.3f ms  (%.3f to %.3f)\n' folva "$f_med" "$f_lo" "$f_hi"
  awk -v f="$f_med" -v t="$t_med" -v m="$r_med" -v lo="$r_lo" -v hi="$r_hi" 'BEGIN {
    printf "folva//bin/true %6.2fx  (medians; per round %.2f median, %.2f to %.2f)   target at most 1.5x\n",
      f / t, m, lo, hi }'
}

measure "replacing the table of the run before"
measure "no older table" --remove SI640.txt
