# The Python module: built with Debian's pybind11 for Debian's python3 and
# numpy, its pytest cases run by CTest (label python); both Debian packages
# made, python3-folva inspected (its dependencies, lintian) and unpacked
# into a scratch root, where python3 imports it and runs the README's
# session and the one in docs/python.md on a copy of the sample; and
# `cmake --install` under /usr/local putting the module where python3
# looks. The Dask test (a LocalCluster of two worker processes) runs when
# python3-distributed can be installed, and is skipped with one line when
# it cannot. FOLVA_PYTHON_BUILD_DIR names the build directory (build-python).
. .ci/lib.sh || exit 1
leg_begin python "some of $(packages_of python) cannot be installed"

build=${FOLVA_PYTHON_BUILD_DIR:-build-python}
leg_scratch
python=/usr/bin/python3

need python-dask >/dev/null 2>&1 ||
  echo "$LEG: the Dask test is skipped, some of$(packages_of python-dask) cannot be installed"

# The tests of the module alone: GoogleTest's are the native leg's.
cmake -S . -B "$build" -DFOLVA_PYTHON=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
ctest --test-dir "$build" -L python --output-on-failure --no-tests=error -j "$(nproc)"

(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
debs=("$build"/python3-folva_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one python3-folva_*.deb in $build"
deb=${debs[0]}
[ -f "$build/folva_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb" ] ||
  fail "the program's own package was not made beside ${deb##*/}"
depends=$(dpkg-deb -f "$deb" Depends)
for package in python3 python3-numpy; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -Fxq "$package" ||
    fail "${deb##*/} does not depend on $package: '$depends'"
done
echo "${deb##*/}: Depends: $depends"
lintian_clean "$deb" " in ${deb##*/}"

# The packaged module, unpacked, imported by Debian's python3 and running
# the two sessions as the documents write them.
root=$scratch/root
dpkg -x "$deb" "$root"
packaged=$root/usr/lib/python3/dist-packages
[ -f "$packaged/folva.pyi" ] || fail "${deb##*/} lacks folva.pyi"
cp -R sample "$scratch/sample"
for doc in README.md docs/python.md; do
  awk '/^```python$/ { inside = 1; next } /^```$/ { if (inside) exit } inside' "$doc" >"$scratch/session.py"
  [ -s "$scratch/session.py" ] || fail "$doc holds no Python session"
  rm -f "$scratch/SI640.png"
  (cd "$scratch" && PYTHONPATH=$packaged PYTHONDONTWRITEBYTECODE=1 timeout 120 "$python" session.py) \
    >"$scratch/session.out" 2>&1 || fail "the session in $doc failed: $(tail -n 5 "$scratch/session.out")"
  grep -q "(7, 'LOST01', 2500, 'missing')" "$scratch/session.out" ||
    fail "the session in $doc printed: $(cat "$scratch/session.out")"
  [ "$(head -c 4 "$scratch/SI640.png" | od -An -c | tr -d ' ')" = '211PNG' ] ||
    fail "the session in $doc drew no SI640.png"
  echo "the session in $doc runs with the packaged module"
done
(cd "$scratch" && PYTHONPATH=$packaged "$python" -c 'import folva, sys; sys.exit(not folva.__file__.startswith(sys.argv[1]))' "$packaged") ||
  fail "python3 imported another folva than the packaged one"

# cmake --install under /usr/local: the directory that python3 searches.
DESTDIR="$scratch/staged" cmake --install "$build" --component python --strip --prefix /usr/local >/dev/null
modules=("$scratch"/staged/usr/local/lib/python3*/dist-packages/folva.*.so)
[ -f "${modules[0]}" ] || fail "cmake --install put no module under /usr/local/lib/python3*/dist-packages"
installed=$(dirname "${modules[0]#"$scratch/staged"}")
"$python" -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$installed" ||
  fail "python3 does not search $installed"
echo "cmake --install puts the module in $installed, where python3 looks"
