# The native build and the whole test suite, exactly as the README runs it.
set -euo pipefail
. .ci/lib.sh
if ! apt_install cmake make g++ libgtest-dev libgmock-dev googletest; then
  echo "10-native: skipped, the compiler, CMake or GoogleTest cannot be installed"
  exit 0
fi

cmake -S . -B build && cmake --build build -j 8 && ctest --test-dir build --output-on-failure -j 8

# The README's first command: the bundled sample converted in a scratch copy.
echo 3 | cmake --build build --target try >/dev/null
[ "$(wc -l < build/try/SI640.txt)" -eq 2000 ] || { echo "try: build/try/SI640.txt is not the 2000-line table"; exit 1; }
git diff --quiet -- sample || { echo "try: the bundled sample changed"; exit 1; }
echo "try: converted entry 3 of the bundled sample in build/try"
