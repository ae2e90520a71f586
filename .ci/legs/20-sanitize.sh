# The whole test suite again, with the program and every test built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the `sanitize` preset,
# in build-asan), then with ThreadSanitizer (the `tsan` preset, in
# build-tsan: the conversion in threads against the one in one thread, and
# everything else); then the check that memory stays flat over a long scan.
set -euo pipefail
. .ci/lib.sh
if ! apt_install cmake make g++ libgtest-dev libgmock-dev googletest; then
  echo "20-sanitize: skipped, the compiler and GoogleTest cannot be installed"
  exit 0
fi

cmake --preset sanitize >/dev/null && cmake --build --preset sanitize >/dev/null
ctest --preset sanitize

cmake --preset tsan >/dev/null && cmake --build --preset tsan -j "$(nproc)" >/dev/null
ctest --preset tsan -j "$(nproc)"

if apt_install time; then
  bash bench/memory_flat.sh
else
  echo "20-sanitize: memory check skipped, GNU time (package time) cannot be installed"
fi
