# The native build and the whole test suite: the README's test command and
# its first command, taken from the README and run as they stand there.
# This leg is the project's own test command, so it fails, never skips,
# when its tools cannot be installed.
. .ci/lib.sh || exit 1
leg_begin --required native "the compiler, CMake or GoogleTest ($(packages_of native)) cannot be installed"

# readme_command START: the README's command line that begins with START
# (an indented line of its own), so that the leg runs what the README says.
readme_command() {
  local lines
  lines=$(awk -v start="    $1" 'index($0, start) == 1' README.md)
  if [ "$(grep -c . <<<"$lines")" -ne 1 ]; then
    echo "$LEG: README.md holds not one command line beginning '$1'" >&2
    return 1
  fi
  echo "${lines#    }"
}

# The README's test command, run as a whole: the chain's status is that of
# its first failing command, which ends the leg.
test_command=$(readme_command 'cmake -S . -B build -DBUILD_TESTING=ON &&')
echo "+ $test_command"
bash -c "$test_command"

# The README's first command: the bundled sample converted in a scratch copy.
try_command=$(readme_command 'cmake -S . -B build &&')
echo 3 | bash -c "$try_command" >/dev/null
[ "$(wc -l < build/try/SI640.txt)" -eq 2000 ] || { echo "try: build/try/SI640.txt is not the 2000-line table"; exit 1; }
git diff --quiet -- sample || { echo "try: the bundled sample changed"; exit 1; }
echo "try: converted entry 3 of the bundled sample in build/try"

leg_scratch

# The end-to-end tests pass the paths of their scratch directories to the
# program and to the shell: a temporary directory whose name holds a
# dollar sign, spaces and quotes must change nothing.
odd="$scratch/a \$HOME dir 'with\" quotes"
mkdir -p "$odd"
TMPDIR=$odd ctest --test-dir build -L e2e --output-on-failure -j "$(nproc)" --no-tests=error >/dev/null ||
  { echo "TMPDIR: the end-to-end tests fail under '$odd'"; exit 1; }
[ -z "$(ls -A "$odd")" ] || { echo "TMPDIR: the tests left files in '$odd': $(ls -A "$odd")"; exit 1; }
echo "TMPDIR: the end-to-end tests pass under '$odd'"

# Without an installed GoogleTest, its sources (package googletest) are
# compiled, with a one-line notice.
cmake -S . -B "$scratch/gtest-sources" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; echo "GoogleTest from sources: configuring failed"; exit 1; }
grep -q "^GoogleTest compiled from its sources in " "$scratch/configure.log" ||
  { cat "$scratch/configure.log"; echo "GoogleTest from sources: configuring printed no notice"; exit 1; }
echo "GoogleTest from sources: configuring says so in one line"

# Without GoogleTest (neither installed nor as sources): the program and the
# try target still build, with a one-line notice, and asking for the tests
# stops at configure time; ctest never passes with no test.
no_gtest=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DFOLVA_GTEST_SOURCE_DIR=/nonexistent)
cmake -S . -B "$scratch/no-gtest" "${no_gtest[@]}" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; echo "no GoogleTest: configuring failed"; exit 1; }
grep -q "^GoogleTest not found: the tests are not built" "$scratch/configure.log" ||
  { cat "$scratch/configure.log"; echo "no GoogleTest: configuring printed no notice"; exit 1; }
echo 3 | cmake --build "$scratch/no-gtest" --target try -j "$(nproc)" >/dev/null
[ "$(wc -l < "$scratch/no-gtest/try/SI640.txt")" -eq 2000 ] || { echo "no GoogleTest: try did not convert entry 3"; exit 1; }
if ctest --test-dir "$scratch/no-gtest" --no-tests=error >/dev/null 2>&1; then
  echo "no GoogleTest: ctest --no-tests=error passed with the tests off"; exit 1
fi
if cmake -S . -B "$scratch/no-gtest-on" "${no_gtest[@]}" -DBUILD_TESTING=ON >"$scratch/configure.log" 2>&1; then
  echo "no GoogleTest: configuring with -DBUILD_TESTING=ON succeeded"; exit 1
fi
grep -q "BUILD_TESTING is ON but GoogleTest was not found" "$scratch/configure.log" ||
  { cat "$scratch/configure.log"; echo "no GoogleTest: -DBUILD_TESTING=ON failed without saying why"; exit 1; }
echo "no GoogleTest: try builds and runs with a notice; the README's test command stops at configure"
