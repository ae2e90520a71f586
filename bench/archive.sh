#!/usr/bin/env bash
# The archive benchmark: 100 catalogues of 100 entries of 2000 lines
# (10,000 tables, about 320 MB) in a tree, converted in paired rounds by
#   - folva --tree ROOT, one process;
#   - find ROOT -name INDEX -print0 | xargs -0 -P "$(nproc)" -n 1 sh -c
#     'cd "${0%/INDEX}" && folva --all', a process per catalogue on every core;
#   - a program that only writes the same tables from memory, with as many
#     threads as there are cores (the floor);
# first as new files, then over the older tables; then, held to two cores
# (taskset -c 0,1), folva --tree against find ROOT -name INDEX -execdir
# folva --all \;. Prints the median, least and greatest time of each and of
# the ratios of each round. Fails (status 1) when a table differs from
# find -execdir's by a byte, or one is missing.
#
# Usage: archive.sh FOLVA ARCHIVE_GENERATOR TREE_WRITER
#   RUNS=N     rounds (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 1 GB and is emptied at the end
set -euo pipefail
. "$(dirname "$(realpath "$0")")/stats.sh"

if [ $# -ne 3 ]; then
  echo "usage: $0 FOLVA ARCHIVE_GENERATOR TREE_WRITER" >&2
  exit 2
fi
folva=$(realpath "$1")
generator=$(realpath "$2")
writer=$(realpath "$3")
runs=${RUNS:-5}
cores=$(nproc)

scratch_dir folva-archive archive reference '*.time' '*.log'

remove_tables() { find archive -name '*.txt' -delete; }
tree_run() { "$folva" --tree archive >tree.log 2>&1 || fail "folva --tree: $(tail -n 1 tree.log)"; }
xargs_run() {
  find archive -name INDEX -print0 |
    FOLVA="$folva" xargs -0 -P "$cores" -n 1 sh -c 'cd "${0%/INDEX}" && "$FOLVA" --all >/dev/null' ||
    fail "find | xargs folva --all failed"
}
execdir_run() {
  find archive -name INDEX -execdir "$folva" --all \; >/dev/null || fail "find -execdir failed"
}
pinned_tree() { taskset -c 0,1 "$folva" --tree archive >tree.log 2>&1 || fail "folva --tree on two cores: $(tail -n 1 tree.log)"; }
pinned_execdir() { taskset -c 0,1 find archive -name INDEX -execdir "$folva" --all \; >/dev/null || fail "find -execdir on two cores failed"; }
writer_run() { "$writer" reference archive "$cores" >>writer.time || fail "the writer failed"; }

"$generator" archive >/dev/null || fail "the archive generator failed"
tables=$((100 * 100))
# The reference tables, one by one with the classic per-catalogue loop.
execdir_run
[ "$(find archive -name '*.txt' | wc -l)" -eq "$tables" ] || fail "find -execdir wrote too few tables"
cp -a archive reference
find reference -type f ! -name '*.txt' -delete
check_tables() {
  local what=$1
  [ "$(find archive -name '*.txt' | wc -l)" -eq "$tables" ] || fail "$what wrote too few tables"
  diff -r -q -x INDEX -x 'C[0-9][0-9][0-9]' reference archive >/dev/null ||
    fail "a table of $what differs from find -execdir's"
}

rm -f ./*.time
for over in new older; do
  for r in $(seq "$runs"); do
    echo "archive round $r of $runs, $over tables ..." >&2
    [ "$over" = new ] && remove_tables
    sync
    elapsed tree_run >>"tree-$over.time"
    check_tables "folva --tree"
    [ "$over" = new ] && remove_tables
    sync
    elapsed xargs_run >>"xargs-$over.time"
    check_tables "find | xargs"
    [ "$over" = new ] && remove_tables
    sync
    writer_run
  done
  mv writer.time "writer-$over.time"
  grep -q "^100 catalogues, $tables converted, 0 failed$" tree.log || fail "folva --tree: $(tail -n 1 tree.log)"
done
for r in $(seq "$runs"); do
  echo "two-core round $r of $runs ..." >&2
  remove_tables
  sync
  elapsed pinned_tree >>tree2.time
  check_tables "folva --tree on two cores"
  remove_tables
  sync
  elapsed pinned_execdir >>execdir2.time
  check_tables "find -execdir"
done

for over in new older; do
  paste "xargs-$over.time" "tree-$over.time" | awk '{ print $1 / $2 }' >"speedup-$over.time"
  paste "tree-$over.time" "writer-$over.time" | awk '{ print $1 / $2 }' >"floor-$over.time"
done
paste execdir2.time tree2.time | awk '{ print $1 / $2 }' >speedup2.time

row() {
  local med min max
  read -r med min max < <(stats "$2" 1)
  printf '%-44s %10.3f %10.3f %10.3f\n' "$1" "$med" "$min" "$max"
}
echo "archive: 100 catalogues x 100 entries of 2000 lines ($tables tables, $(du -sh reference | cut -f1)); $runs rounds; $cores cores; tables identical"
printf '%-44s %10s %10s %10s\n' "" "median" "min" "max"
for over in new older; do
  echo "-- $over tables (seconds, then ratios)"
  row "folva --tree" "tree-$over.time"
  row "find | xargs -P $cores folva --all" "xargs-$over.time"
  row "from-memory writer, $cores threads" "writer-$over.time"
  row "xargs / folva --tree (goal >= 1.3)" "speedup-$over.time"
  row "folva --tree / writer (goal <= 1.2)" "floor-$over.time"
done
echo "-- taskset -c 0,1 (seconds, then ratio)"
row "folva --tree" tree2.time
row "find -execdir folva --all" execdir2.time
row "execdir / folva --tree (goal >= 5)" speedup2.time
