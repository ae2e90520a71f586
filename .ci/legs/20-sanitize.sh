# The whole test suite again, with the program and every test built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the `sanitize` preset,
# in build-asan), then with ThreadSanitizer (the `tsan` preset, in
# build-tsan: the conversion in threads against the one in one thread, and
# everything else), each in one command (its workflow preset); then the
# check that memory stays flat over a long scan.
. .ci/lib.sh || exit 1
leg_begin sanitize "the compiler and GoogleTest cannot be installed"

leg_scratch
log=$scratch/log
# The presets set no job count: it comes from the environment, one job a
# processor unless the caller says otherwise. The build's own output is
# shown only when something fails.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset sanitize >"$log" 2>&1 || { cat "$log"; exit 1; }
sed -n '/tests passed/,$p' "$log"

cmake --workflow --preset tsan >"$log" 2>&1 || { cat "$log"; exit 1; }
sed -n '/tests passed/,$p' "$log"

if need memory; then
  bash bench/memory_flat.sh
else
  echo "$LEG: memory check skipped, GNU time (package time) cannot be installed"
fi
