#!/usr/bin/env bash
# The --update benchmark, beside the archive benchmark: the same tree of
# 100 catalogues of 100 entries converted once, then
#   - folva -q --tree ROOT -o OUT --update on the unchanged archive, against
#     find ROOT OUT -type f -printf '%T@\n' (the same files looked at);
#   - one catalogue added: the --update run, whose report must count only
#     that catalogue's tables written, against the unchanged run plus the
#     new catalogue converted alone (folva -q --all in it, -o its place).
# Prints the median, least and greatest time of each and of the ratios.
#
# Usage: update.sh FOLVA ARCHIVE_GENERATOR
#   RUNS=N     rounds (default 5)
#   SCRATCH=D  work directory (default a fresh one under ${TMPDIR:-/tmp});
#              needs about 700 MB and is emptied at the end
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 FOLVA ARCHIVE_GENERATOR" >&2
  exit 2
fi
folva=$(realpath "$1")
generator=$(realpath "$2")
runs=${RUNS:-5}
scratch=${SCRATCH:-$(mktemp -d "${TMPDIR:-/tmp}/folva-update-bench.XXXXXX")}
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() {
  echo "update.sh: $*" >&2
  exit 1
}

"$generator" archive >/dev/null || fail "the archive generator failed"
"$folva" -q --tree archive -o out >/dev/null || fail "the first conversion failed"

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }'
}

unchanged=() baseline=() added=() alone=()
for ((i = 0; i < runs; i++)); do
  baseline+=("$(seconds find archive out -type f -printf '%T@\n')")
  unchanged+=("$(seconds "$folva" -q --tree archive -o out --update)")
  # One new catalogue: a copy of another under a new name.
  rm -rf archive/y99 out/y99
  mkdir -p archive/y99
  cp -R archive/y00/run00 archive/y99/run00
  added+=("$(seconds "$folva" -q --tree archive -o out --update --report=report.jsonl)")
  written=$(grep -c '"status":"written"' report.jsonl || true)
  [ "$written" -eq 100 ] || fail "the run after one catalogue was added wrote $written tables, not 100"
  rm -rf out/y99
  alone+=("$(seconds "$folva" -q --all -C archive/y99/run00 -o "$scratch/out/y99/run00")")
  rm -rf archive/y99 out/y99
done

# report LABEL VALUE...: the median, least and greatest of the values.
report() {
  printf '%-50s %s\n' "$1" "$(printf '%s\n' "${@:2}" | sort -g |
    awk '{ v[NR] = $1 } END { printf "median %.4f (%.4f to %.4f)", v[int((NR + 1) / 2)], v[1], v[NR] }')"
}
report "find ROOT OUT -type f -printf '%T@' (s)" "${baseline[@]}"
report "--tree --update, unchanged (s)" "${unchanged[@]}"
report "--tree --update, one catalogue added (s)" "${added[@]}"
report "the new catalogue converted alone (s)" "${alone[@]}"
ratios=() bound=()
for ((i = 0; i < runs; i++)); do
  ratios+=("$(awk -v a="${unchanged[i]}" -v b="${baseline[i]}" 'BEGIN { printf "%.3f", a / b }')")
  bound+=("$(awk -v a="${added[i]}" -v u="${unchanged[i]}" -v c="${alone[i]}" 'BEGIN { printf "%.3f", a / (2 * u + c) }')")
done
report "unchanged / find (goal <= 2)" "${ratios[@]}"
report "added / (2 x unchanged + alone) (goal <= 1)" "${bound[@]}"
