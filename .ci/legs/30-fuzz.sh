# The libFuzzer targets (fuzz/), built with clang by the `fuzz` preset, each
# run for FOLVA_FUZZ_SECONDS (60 by default) from seeds generated from the
# bundled sample. Any finding (a broken property, a sanitizer report, a
# leak, a hang of 10 s) fails the leg; the input that caused it is kept in
# build-fuzz/findings/.
. .ci/lib.sh || exit 1
leg_begin fuzz "clang 14 and libFuzzer (libclang-rt-14-dev) cannot be installed"

seconds=${FOLVA_FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

build=$PWD/build-fuzz
rm -rf "$build/seeds" "$build/findings" "$build/logs"
mkdir -p "$build/findings" "$build/logs"
"$build/fuzz/folva_fuzz_corpus" sample "$build/seeds"

# The targets work in scratch directories under TMPDIR: a memory file system
# when there is one, removed afterwards even when a target crashed.
leg_scratch "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )"

declare -A max_len=([index]=32768 [number]=4096 [run]=20000 [page]=20000 [command_line]=12
  [xy]=4096 [tree]=64)
# The page target reads its input as the whole-run target does: same seeds.
declare -A seeds=([page]=run)
targets=(index number run page command_line xy tree)
# The targets without a corpus of their own start from nothing.
for t in command_line xy tree; do mkdir -p "$build/seeds/$t"; done
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  TMPDIR=$scratch "$build/fuzz/folva_fuzz_$t" "$build/corpus/$t" "$build/seeds/${seeds[$t]:-$t}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$t]}" \
    -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    >"$build/logs/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: ${runs:-?} executions in $seconds s, no finding"
  else
    failed=1
    echo "fuzz $t: FINDING (exit $status) after ${runs:-?} executions; input in build-fuzz/findings/"
    grep -E -A12 '^folva fuzz:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' \
      "$build/logs/$t.log" | head -60
  fi
done
exit "$failed"
