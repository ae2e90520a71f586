#!/usr/bin/env bash
# Memory stays flat: converts a scan of 10 thousand lines and one of 10
# million lines and reports the peak resident memory of each run (GNU time's
# "Maximum resident set size"). The conversion streams through fixed
# buffers, so the larger scan must not need more than FOLVA_RSS_SLACK_KB
# (8192 by default) above the smaller one; the script fails otherwise.
#
# Usage: bench/memory_flat.sh [FOLVA]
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
slack=${FOLVA_RSS_SLACK_KB:-8192}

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

small=$(run_scan 10000)
large=$(run_scan 10000000)
echo "memory_flat: peak RSS $small kB for 10 thousand lines, $large kB for 10 million lines"
if [ "$large" -gt $(( small + slack )) ]; then
  echo "memory_flat: FAILED, memory grows with the scan (more than $slack kB above the small scan)"
  exit 1
fi
echo "memory_flat: flat"
