#!/usr/bin/env bash
# The whole-catalogue benchmark: a catalogue of 1000 entries of 2000 lines,
# converted by one "folva --all" against 1000 runs of "echo N | folva" (the
# dialogue), each in its own copy of the catalogue, side by side in every
# round. Fails (status 1) when a table of "folva --all" differs from the
# dialogue's by a byte. whole_process.sh runs it when given the generator.
#
# Usage: whole_catalogue.sh FOLVA CATALOGUE_GENERATOR
#   RUNS=N     rounds (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 30 MB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -ne 2 ]; then
  echo "usage: $0 FOLVA CATALOGUE_GENERATOR" >&2
  exit 2
fi
folva=$(realpath "$1")
catalogue_generator=$(realpath "$2")
runs=${RUNS:-5}

if [ -n "${SCRATCH:-}" ]; then
  mkdir -p "$SCRATCH"
  dir=$(realpath "$SCRATCH")
  cleanup() { rm -rf "$dir"/all "$dir"/each "$dir"/*.time "$dir"/all.log; }
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/folva-bench.XXXXXX")
  cleanup() { rm -rf "$dir"; }
fi
trap cleanup EXIT
cd "$dir"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The whole catalogue: "folva --all" once against "echo N | folva" for every
# entry, each in its own copy of the catalogue, the same round side by side.
mkdir -p all each
"$catalogue_generator" all >/dev/null || fail "the catalogue generator failed"
cp all/* each/
entries=$(ls all | grep -c '^C[0-9]*$')
# elapsed COMMAND...: runs COMMAND and prints the seconds it took.
elapsed() {
  local t0 t1
  t0=$(date +%s%N)
  "$@"
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.6f\n", ns / 1e9 }'
}
convert_all() { (cd all && "$folva" --all >../all.log 2>&1) || fail "folva --all failed: $(tail -n 1 all.log)"; }
convert_each() {
  (cd each && for n in $(seq "$entries"); do
    echo "$n" | "$folva" >/dev/null || exit 1
  done) || fail "echo N | folva failed"
}
rm -f all.time each.time
for r in $(seq "$runs"); do
  echo "catalogue round $r of $runs ..." >&2
  rm -f all/*.txt each/*.txt
  sync
  elapsed convert_all >>all.time
  sync
  elapsed convert_each >>each.time
  grep -q "^$entries converted, 0 failed$" all.log || fail "folva --all: $(tail -n 1 all.log)"
  for t in each/*.txt; do
    cmp -s "$t" "all/${t#each/}" || fail "folva --all's ${t#each/} differs from the dialogue's"
  done
done
[ "$(ls all/*.txt | wc -l)" -eq "$entries" ] || fail "folva --all wrote $(ls all/*.txt | wc -l) tables, not $entries"
paste each.time all.time | awk '{ print $1 / $2 }' >catalogue_ratio.time
read -r a_med a_min a_max < <(stats all.time 1)
read -r e_med e_min e_max < <(stats each.time 1)
read -r k_med k_min k_max < <(stats catalogue_ratio.time 1)
echo "catalogue: $entries entries of $(wc -l <all/C0001.txt) lines; $runs rounds; tables identical"
printf '%-22s %10s %10s %10s\n' "" "median s" "min s" "max s"
printf '%-22s %10.3f %10.3f %10.3f\n' "folva --all" "$a_med" "$a_min" "$a_max"
printf '%-22s %10.3f %10.3f %10.3f\n' "$entries x echo N | folva" "$e_med" "$e_min" "$e_max"
printf 'each/all        %6.1fx  (%.1f to %.1f)   target at least 40x\n' "$k_med" "$k_min" "$k_max"
