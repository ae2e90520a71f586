# The native build and the whole test suite, exactly as the README runs it.
set -euo pipefail
. .ci/lib.sh
apt_install cmake make g++ libgtest-dev libgmock-dev googletest

cmake -S . -B build && cmake --build build -j 8 && ctest --test-dir build --output-on-failure -j 8
