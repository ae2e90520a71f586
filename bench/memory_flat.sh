#!/usr/bin/env bash
# Memory stays flat: converts a scan of 10 thousand lines and one of 10
# million lines and reports the peak resident memory of each run (GNU time's
# "Maximum resident set size"). The conversion streams through fixed
# buffers, so the larger scan must not need more than FOLVA_RSS_SLACK_KB
# (8192 by default) above the smaller one. Then a catalogue of 1000 entries
# of 2000 lines converted by --all, and one of 10000 entries listed by
# --list and drawn by --html: each of these runs, and the 10-million-line
# conversion, must stay within FOLVA_RSS_LIMIT_KB (8192 by default). The
# script fails otherwise. Given the catalogue generator too
# (folva_bench_catalogue), it then reports the peaks of --all and --html of
# 65,534 entries of 2000 lines (about 2.2 GB of scratch space), each against
# the same limit, as "goal met" or "goal missed" (not a failure).
#
# Usage: bench/memory_flat.sh [FOLVA [CATALOGUE_GENERATOR]]
# Without FOLVA it builds a release folva in build-rel-memory. Needs
# /usr/bin/time (Debian's package `time`) and about 200 MB of scratch space
# under TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x /usr/bin/time ]; then
  echo "memory_flat: /usr/bin/time is missing (apt-get install time)"
  exit 1
fi
folva=${1:-}
if [ -z "$folva" ]; then
  cmake -S . -B build-rel-memory -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-rel-memory -j "$(nproc)" --target folva >/dev/null
  folva=$PWD/build-rel-memory/app/folva
fi
folva=$(cd "$(dirname "$folva")" && pwd)/$(basename "$folva")
generator=${2:+$(cd "$(dirname "$2")" && pwd)/$(basename "$2")}
slack=${FOLVA_RSS_SLACK_KB:-8192}
limit=${FOLVA_RSS_LIMIT_KB:-8192}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/folva-memory-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A word pair as printf escapes: the high 16-bit word first, each word
# little-endian.
word_pair() {
  local v=$1
  printf '\\%03o\\%03o\\%03o\\%03o' $(( (v >> 16) & 255 )) $(( v >> 24 )) $(( v & 255 )) $(( (v >> 8) & 255 ))
}

# run_scan LINES: one entry SCAN from 0 by 0.001 to LINES thousandths, its
# data file of random samples (a block more than needed, since the summed
# abscissa may give one line more), then the conversion under GNU time.
run_scan() {
  local lines=$1 dir=$scratch/scan-$1
  mkdir -p "$dir"
  {
    printf '\002'; head -c 127 /dev/zero          # header: 2 records
    printf 'SCAN    '; head -c 10 /dev/zero       # name field, unread bytes
    printf "$(word_pair 0)$(word_pair "$lines")"  # start, end
    head -c 4 /dev/zero
    printf "$(word_pair 1)"                       # step 0.001
    head -c 94 /dev/zero
  } >"$dir/INDEX"
  head -c $(( 2 * lines + 128 )) /dev/urandom >"$dir/SCAN"
  (cd "$dir" && echo 1 | /usr/bin/time -v -o "$dir/time.txt" "$folva" >"$dir/log.txt")
  if ! grep -q 'Finished' "$dir/log.txt"; then
    echo "memory_flat: the conversion of $lines lines failed:"
    cat "$dir/log.txt"
    exit 1
  fi
  local rss seconds written
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$dir/time.txt")
  seconds=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$dir/time.txt")
  written=$(wc -l <"$dir/SCAN.txt")
  echo "memory_flat: $written lines: peak RSS $rss kB, $seconds wall clock" >&2
  rm -f "$dir/SCAN.txt" "$dir/SCAN"
  echo "$rss"
}

# peak_rss DIR LOG COMMAND...: runs COMMAND in DIR under GNU time, its
# output in LOG, and prints its peak resident memory in kB.
peak_rss() {
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && /usr/bin/time -v -o "$dir/time.txt" "$@" >"$log" 2>&1) || {
    echo "memory_flat: '$*' failed:" >&2
    tail -n 3 "$log" >&2
    exit 1
  }
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$dir/time.txt"
}

# make_catalogue DIR ENTRIES FILES: a catalogue of ENTRIES entries of 2000
# lines (10.000 to 50.000 by 0.020) whose data names are D0000 to D(FILES-1)
# in turn, each data file of random samples.
make_catalogue() {
  local dir=$1 entries=$2 files=$3 k
  mkdir -p "$dir"
  local count=$((entries + 1))
  local record_end pad
  # The record after its name: the range's word pairs, then zeros.
  pad=$(printf '\\0%.0s' {1..94})
  record_end="$(word_pair 10000)$(word_pair 50000)\\0\\0\\0\\0$(word_pair 20)$pad"
  {
    printf "\\$(printf %03o $((count & 255)))\\$(printf %03o $((count >> 8)))"
    head -c 126 /dev/zero
    for ((k = 0; k < entries; k++)); do
      printf 'D%04d   \0\0\0\0\0\0\0\0\0\0' $((k % files))
      printf "$record_end"
    done
  } >"$dir/INDEX"
  for ((k = 0; k < files; k++)); do
    head -c 4096 /dev/urandom >"$dir/$(printf D%04d "$k")"
  done
}

check_limit() {
  if [ "$2" -gt "$limit" ]; then
    echo "memory_flat: FAILED, $1 took $2 kB, more than $limit kB"
    exit 1
  fi
}

small=$(run_scan 10000)
large=$(run_scan 10000000)
echo "memory_flat: peak RSS $small kB for 10 thousand lines, $large kB for 10 million lines"
if [ "$large" -gt $(( small + slack )) ]; then
  echo "memory_flat: FAILED, memory grows with the scan (more than $slack kB above the small scan)"
  exit 1
fi
check_limit "the conversion of 10 million lines" "$large"

make_catalogue "$scratch/all" 1000 1000
all=$(peak_rss "$scratch/all" "$scratch/all.log" "$folva" --all)
grep -q '^1000 converted, 0 failed' "$scratch/all.log" || { echo "memory_flat: --all failed"; exit 1; }
make_catalogue "$scratch/big" 10000 100
list=$(peak_rss "$scratch/big" "$scratch/list.log" "$folva" --list)
[ "$(wc -l <"$scratch/list.log")" -eq 10001 ] || { echo "memory_flat: --list failed"; exit 1; }
html=$(peak_rss "$scratch/big" "$scratch/html.log" "$folva" --html)
grep -q '10000 entries, 10000 plotted' "$scratch/html.log" || { echo "memory_flat: --html failed"; exit 1; }
echo "memory_flat: peak RSS $all kB for --all of 1000 entries, $list kB for --list and $html kB for --html of 10000"
check_limit "--all of 1000 entries" "$all"
check_limit "--list of 10000 entries" "$list"
check_limit "--html of 10000 entries" "$html"
echo "memory_flat: flat"

if [ -n "$generator" ]; then
  mkdir -p "$scratch/most"
  "$generator" "$scratch/most" 65534 >/dev/null
  rm -rf "$scratch/all" "$scratch/big"
  most_all=$(peak_rss "$scratch/most" "$scratch/most-all.log" "$folva" --all)
  grep -q '^65534 converted, 0 failed' "$scratch/most-all.log" || { echo "memory_flat: --all of 65534 failed"; exit 1; }
  most_html=$(peak_rss "$scratch/most" "$scratch/most-html.log" "$folva" --html)
  grep -q '65534 entries, 65534 plotted' "$scratch/most-html.log" || { echo "memory_flat: --html of 65534 failed"; exit 1; }
  for row in "--all:$most_all" "--html:$most_html"; do
    verdict="goal met"
    [ "${row#*:}" -gt "$limit" ] && verdict="goal missed"
    echo "memory_flat: peak RSS ${row#*:} kB for ${row%%:*} of 65534 entries (limit $limit kB): $verdict"
  done
fi
