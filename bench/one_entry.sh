#!/usr/bin/env bash
# One entry in a large catalogue: `folva 3` in a catalogue of ENTRIES
# entries (65534 by default, the most a catalogue holds) against `folva 3`
# on a scratch copy of the bundled sample, ROUNDS rounds (50 by default)
# alternated, each process started directly by posix_spawn. Prints each
# one's median wall and CPU time with their ranges and the per-round ratio
# of the large catalogue's run over the sample's, for a new table (the
# table removed before each run, untimed) and replacing the run before's.
# The one cost that must grow with the catalogue is reading its INDEX
# (128 bytes an entry).
#
# Usage: one_entry.sh FOLVA SPAWN_TIMER MAKE_CATALOGUE
#   ROUNDS=N   rounds (default 50)     ENTRIES=N  entries (default 65534)
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 FOLVA SPAWN_TIMER MAKE_CATALOGUE" >&2
  exit 2
fi
folva=$(realpath "$1")
timer=$(realpath "$2")
make_catalogue=$(realpath "$3")
rounds=${ROUNDS:-50}
entries=${ENTRIES:-65534}
sample=$(cd "$(dirname "$0")/../sample" && pwd)

dir=$(mktemp -d "${TMPDIR:-/tmp}/folva-one-entry.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/sample" "$dir/large"
cp "$sample"/* "$dir/sample"
"$make_catalogue" "$dir/large" "$entries" >/dev/null
cd "$dir"
: >empty.in

# measure LABEL TIMER-OPTIONS...: one series, reported.
measure() {
  local label=$1
  shift
  "$timer" "$@" "$rounds" empty.in -- "$folva" -C sample 3 -- "$folva" -C large 3 >report.txt
  read -r s_med s_lo s_hi _ _ _ sc_med sc_lo sc_hi _ <report.txt
  read -r l_med l_lo l_hi r_med r_lo r_hi lc_med lc_lo lc_hi _ < <(sed -n 2p report.txt)
  printf 'folva 3, %s, %d rounds alternated:\n' "$label" "$rounds"
  printf '  %-22s %8.3f ms (%.3f to %.3f)   CPU %.3f ms (%.3f to %.3f)\n' \
    "sample (7 entries)" "$s_med" "$s_lo" "$s_hi" "$sc_med" "$sc_lo" "$sc_hi"
  printf '  %-22s %8.3f ms (%.3f to %.3f)   CPU %.3f ms (%.3f to %.3f)\n' \
    "$entries entries" "$l_med" "$l_lo" "$l_hi" "$lc_med" "$lc_lo" "$lc_hi"
  printf '  %s entries / sample  %6.2fx (per round, median; %.2f to %.2f)   goal at most 3x\n' \
    "$entries" "$r_med" "$r_lo" "$r_hi"
}

measure "new table" --remove sample/SI640.txt --remove large/C0003.txt
measure "replacing the run before's table"
