# The Windows build: folva.exe cross-compiled with MinGW-w64 and the whole
# test suite run under Wine (without the pseudo-terminal cases, which only
# POSIX builds have); then the Windows executable and the Linux build run on
# the same cases and must write the same bytes.
set -euo pipefail
. .ci/lib.sh
if ! need windows; then
  echo "Windows leg skipped: MinGW-w64 and Wine cannot be installed"
  exit 0
fi

# A Wine prefix of this run's own, set up once: wineserver -p keeps the
# server (and the services wineboot starts) alive between the many short
# test processes, which would otherwise wait seconds each for them.
wine_home=$(mktemp -d "${TMPDIR:-/tmp}/folva-wine.XXXXXX")
export WINEPREFIX="$wine_home/prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$wine_home"
}
trap stop_wine EXIT
wineserver -p
start=$(date +%s)
wineboot -i 2>/dev/null
echo "Wine prefix ready in $(( $(date +%s) - start )) s"

cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake
cmake --build build-win -j "$(nproc)"
# Under load, Wine's cmd.exe now and then fails to start a program at all
# (status 9009, "not recognised") before folva.exe runs; a case that fails
# so gets one more try. A failure of folva itself fails both tries.
ctest --test-dir build-win --output-on-failure -j "$(nproc)" --repeat until-pass:2

# The Linux build beside the Windows executable (a build of its own, so that
# the native leg's build stays as the README makes it).
cmake -S . -B build-win-linux -DFOLVA_WINDOWS_EXE="$PWD/build-win/driver/folva.exe"
cmake --build build-win-linux -j "$(nproc)" --target folva_windows_comparison_tests
ctest --test-dir build-win-linux --output-on-failure -R '^WindowsComparison\.'
