# The native build and the whole test suite, exactly as the README runs it.
set -euo pipefail
. .ci/lib.sh
if ! apt_install cmake make g++ libgtest-dev libgmock-dev googletest; then
  echo "10-native: skipped, the compiler, CMake or GoogleTest cannot be installed"
  exit 0
fi

cmake -S . -B build && cmake --build build -j 8 && ctest --test-dir build --output-on-failure -j 8
