# Shared by the benchmark scripts.

# fail MESSAGE...: prints "FAIL: MESSAGE" on standard error and exits with
# status 1.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# elapsed COMMAND...: runs COMMAND and prints the seconds it took.
elapsed() {
  local t0 t1
  t0=$(date +%s%N)
  "$@"
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.6f\n", ns / 1e9 }'
}

# scratch_dir PREFIX LEFTOVER...: sets dir to the work directory and changes
# to it. With SCRATCH set that is $SCRATCH (made when missing), and at exit
# only the LEFTOVERs in it, names or patterns, are removed; otherwise it is
# a fresh directory under ${TMPDIR:-/tmp} named PREFIX.XXXXXX, removed
# whole at exit.
scratch_dir() {
  local prefix=$1
  shift
  if [ -n "${SCRATCH:-}" ]; then
    mkdir -p "$SCRATCH"
    dir=$(realpath "$SCRATCH")
    scratch_leftovers=("$@")
    cleanup() {
      local p
      for p in "${scratch_leftovers[@]}"; do
        # shellcheck disable=SC2086 # a pattern, expanded here
        rm -rf "$dir"/$p
      done
    }
  else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/$prefix.XXXXXX")
    cleanup() { rm -rf "$dir"; }
  fi
  trap cleanup EXIT
  cd "$dir"
}

# stats FILE COLUMN: "median min max" of one column.
stats() {
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}

# run_timed NAME COMMAND...: runs COMMAND with standard input from
# $TIMED_INPUT (the null device unless set) and its output in NAME.log,
# and appends "wall-seconds CPU-seconds peak-KiB" to NAME.time, the CPU
# time being user and system together (GNU time). Returns non-zero, having
# printed why, when COMMAND fails.
run_timed() {
  local name=$1
  shift
  local t0 t1 status=0
  t0=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$name.rusage" "$@" <"${TIMED_INPUT:-/dev/null}" >"$name.log" 2>&1 ||
    status=$?
  t1=$(date +%s%N)
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $name exited with status $status ($(tr -d '\r' <"$name.log" | tail -n 1))" >&2
    return 1
  fi
  tail -n 1 "$name.rusage" |
    awk -v ns=$((t1 - t0)) '{ printf "%.6f %.3f %d\n", ns / 1e9, $1 + $2, $3 }' >>"$name.time"
}

# paired_ratio A B COLUMN: for every round, column COLUMN of A.time over the
# same column of B.time, one a line.
paired_ratio() {
  paste "$1.time" "$2.time" | awk -v c="$3" -v n="$(awk 'NR == 1 { print NF }' "$1.time")" \
    '{ print $c / $(n + c) }'
}

# time_row LABEL NAME: NAME.time's wall time, CPU time and peak memory, as
# median (min to max).
time_row() {
  local w c m
  w=$(stats "$2.time" 1)
  c=$(stats "$2.time" 2)
  m=$(stats "$2.time" 3)
  # shellcheck disable=SC2086 # three numbers each
  printf '%-28s %s %s %s\n' "$1" "$(printf '%7.3f s (%.3f to %.3f)' $w)" \
    "$(printf 'CPU %6.3f s (%.3f to %.3f)' $c)" "$(printf '%6d KiB (%d to %d)' $m)"
}

# ratio_row LABEL FILE TARGET: the per-round ratios in FILE as median (min
# to max), and the goal they are held against.
ratio_row() {
  local r
  r=$(stats "$2" 1)
  # shellcheck disable=SC2086 # three numbers
  printf '%-28s %s   %s\n' "$1" "$(printf '%6.2fx (%.2f to %.2f)' $r)" "$3"
}
