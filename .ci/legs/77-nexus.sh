# The NeXus file in the programs that read it: a catalogue of 300 entries
# (.ci/make_catalogue.py's 295, two without data, and five of
# .ci/read_nexus.py's: hostile data names, a step of 0, a data file too
# short, a scan of two million points) written as INDEX.nxs and as xy and
# xye tables; h5py must read every entry's abscissas, intensities, sigma
# and samples exactly as the tables and the data files hold them (and the
# wavelength of --wavelength as the xy headers do), silx must
# take every NXdata group as valid and find the default plot, and h5dump -H
# must read the file. FOLVA_NEXUS_BUILD_DIR names the build directory
# (build-nexus).
. .ci/lib.sh || exit 1
leg_begin nexus "some of $(packages_of nexus) cannot be installed"

build=${FOLVA_NEXUS_BUILD_DIR:-build-nexus}
leg_scratch

# Debian's interpreter, which has Debian's h5py and silx.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target folva >/dev/null
grep -q '^FOLVA_HDF5_SONAME:INTERNAL=' "$build/CMakeCache.txt" || fail "HDF5 was not found: no --nexus"
folva=$(realpath "$build/app/folva")

work=$scratch/many
"$python" .ci/make_catalogue.py "$work" 295
"$python" .ci/read_nexus.py extend "$work"
status=0
# A pair of wavelengths, which the tables' headers hold too.
wavelength=--wavelength=1.5406,1.5444,0.5
(cd "$work" && "$folva" --nexus "$wavelength" </dev/null >"$scratch/out.txt" 2>"$scratch/err.txt") ||
  status=$?
# Four entries fail: two without data, a step of 0, a file too short.
[ "$status" -eq 1 ] || fail "folva --nexus ended with status $status: $(tail -n 3 "$scratch/err.txt")"
[ "$(cat "$scratch/out.txt")" = "INDEX.nxs: 296 entries" ] || fail "folva --nexus said '$(cat "$scratch/out.txt")'"
[ "$(wc -l <"$scratch/err.txt")" -eq 4 ] || fail "folva --nexus told $(wc -l <"$scratch/err.txt") failures, not 4"
(cd "$work" && "$folva" -q -f xy,xye "$wavelength" --all </dev/null >/dev/null 2>&1) || true

"$python" .ci/read_nexus.py check "$work" || fail "h5py or silx did not read INDEX.nxs as the tables hold it"
h5dump -H "$work/INDEX.nxs" >"$scratch/dump.txt" || fail "h5dump -H could not read INDEX.nxs"
grep -q 'GROUP "entry_300"' "$scratch/dump.txt" || fail "h5dump -H shows no entry_300"

# And the sample's file, whose outline the documents show.
cp -R sample "$scratch/sample"
(cd "$scratch/sample" && "$folva" --nexus </dev/null >/dev/null 2>&1) || true
h5dump -H "$scratch/sample/INDEX.nxs" >/dev/null || fail "h5dump -H could not read the sample's INDEX.nxs"
echo "$LEG: h5py, silx and h5dump read INDEX.nxs as written"
