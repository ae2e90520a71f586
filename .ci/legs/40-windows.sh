# The Windows build: folva.exe cross-compiled with MinGW-w64 and the whole
# test suite run under Wine (without the pseudo-terminal cases, which only
# POSIX builds have); then the Windows executable and the Linux build run on
# the same cases and must write the same bytes.
. .ci/lib.sh || exit 1
leg_begin windows "MinGW-w64 and Wine cannot be installed"

# The cross build comes first: a compile error fails the leg whatever Wine
# does on this machine. The tests are required, so that a cross build that
# lost GoogleTest fails here instead of passing with no test run.
# The Windows build goes without HDF5: --nexus there is the usage error
# that says so.
cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=ON -DFOLVA_NEXUS=OFF
cmake --build build-win -j "$(nproc)"

# A Wine prefix of this run's own, set up once: wineserver -p keeps the
# server (and the services wineboot starts) alive between the many short
# test processes, which would otherwise wait seconds each for them.
leg_scratch
wine_home=$scratch
export WINEDEBUG=-all
stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
on_exit stop_wine

# Now and then Wine fails to start its very first process in a new prefix
# (wineboot ends with status 53 when kernel32.dll cannot be loaded), which
# says nothing of folva.exe: such a start is tried again in a fresh prefix.
# A Wine that never starts is a tool that does not work here, like one that
# cannot be installed: the tests under it are skipped with one line.
boot_wine() {
  local try status
  for try in 1 2 3; do
    export WINEPREFIX="$wine_home/prefix-$try"
    mkdir -p "$WINEPREFIX"
    status=0
    wineserver -p && wineboot -i >"$wine_home/boot-$try.log" 2>&1 </dev/null || status=$?
    [ "$status" -eq 0 ] && return 0
    echo "Wine did not start (status $status, try $try); its last words:"
    tail -n 5 "$wine_home/boot-$try.log" | sed 's/^/  /'
    stop_wine
  done
  return 1
}
start=$(date +%s)
if ! boot_wine; then
  echo "$LEG: tests under Wine skipped: Wine cannot start a prefix on this machine"
  exit 0
fi
echo "Wine prefix ready in $(( $(date +%s) - start )) s"

# Each test program's list of cases is read through Wine when CTest first
# runs and then kept. A process that Wine fails to start there would end
# the run before any test: the lists are read first, with up to 3 tries.
for try in 1 2 3; do
  ctest --test-dir build-win -N >/dev/null 2>"$wine_home/lists.log" && break
  if [ "$try" -eq 3 ]; then
    cat "$wine_home/lists.log"
    exit 1
  fi
  echo "Reading the test lists under Wine failed (try $try); once more"
done

# Under load, Wine's cmd.exe now and then fails to start a program at all
# (status 9009, "not recognised") before folva.exe runs; a case that fails
# so gets one more try. A failure of folva itself fails both tries.
ctest --test-dir build-win --output-on-failure -j "$(nproc)" --repeat until-pass:2 --no-tests=error

# The Linux build beside the Windows executable (a build of its own, so that
# the native leg's build stays as the README makes it); its cases run
# folva.exe under Wine, and get the same one more try.
cmake -S . -B build-win-linux -DFOLVA_WINDOWS_EXE="$PWD/build-win/app/folva.exe"
cmake --build build-win-linux -j "$(nproc)" --target folva_windows_comparison_tests
ctest --test-dir build-win-linux --output-on-failure -R '^Windows(Comparison|Names)\.' --no-tests=error \
  --repeat until-pass:2
