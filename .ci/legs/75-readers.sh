# The tables in the programs that read them: the bundled sample's good
# entries and a scan at step 0.002 written as xy, xye and csv, then loaded
# by numpy.loadtxt (xy, xye), pandas.read_csv (csv with its defaults, xy
# with TAB and '#' comments), gnuplot's stats (xy), fityk (xye with its
# sigma column) and xylib's xyconv (xy, csv), each of which must find the
# entry's point count, first and last abscissa, strictly increasing
# abscissas and largest intensity (.ci/read_tables.py). As a contrast the
# classic table of the fine scan must repeat abscissas. FOLVA_READERS_BUILD_DIR
# names the build directory (build-readers). The refinement tables (gsas,
# cif) of the sample, the fine scan, a weak scan mostly at zero counts and
# a catalogue of hostile data names are read by PyCifRW, gemmi, xyconv
# -t pdcif and a checker of GSAS-II's FXYE import rules; the weak scan's
# xye is fitted with its sigma column by fityk and scipy
# (.ci/read_refinement.py).
. .ci/lib.sh || exit 1
leg_begin readers "some of $(packages_of readers) cannot be installed"

build=${FOLVA_READERS_BUILD_DIR:-build-readers}
leg_scratch

# Debian's interpreter, which has Debian's numpy and pandas, whatever other
# python3 comes first on the PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target folva >/dev/null
folva=$(realpath "$build/app/folva")

# The sample's entries whose data is there, as --list shows them.
work=$scratch/sample
cp -R sample "$work"
(cd "$work" && "$folva" --list </dev/null) | awk 'NR > 1 && $NF == "ok" { print $1, $2 }' >"$scratch/ok.txt"
[ -s "$scratch/ok.txt" ] || fail "folva --list shows no entry of the sample with its data"
# shellcheck disable=SC2046 # one word an entry
(cd "$work" && "$folva" -f xy,xye,csv,gsas,cif --wavelength=1.5406 $(cut -d ' ' -f 1 "$scratch/ok.txt") </dev/null >"$scratch/out.txt" 2>&1) ||
  fail "folva -f xy,xye,csv,gsas,cif failed on the sample: $(tail -n 3 "$scratch/out.txt")"

# One entry FINE, 10.000 to 14.000 by 0.002 (2000 points), whose samples
# rise to a peak over a background, zeros included.
fine=$scratch/fine
mkdir "$fine"
"$python" - "$fine" <<'END'
import math
import struct
import sys

directory = sys.argv[1]
start, end, step = 10000, 14000, 2
record = bytearray(128)
record[0:8] = b"FINE    "
for offset, value in ((18, start), (22, end), (30, step)):
    struct.pack_into("<HH", record, offset, value >> 16, value & 0xFFFF)
header = bytearray(128)
struct.pack_into("<H", header, 0, 2)
open(f"{directory}/INDEX", "wb").write(bytes(header + record))
samples = []
for k in range(2048):
    u = (k - 1000) / 40.0
    counts = 0.0 if k % 97 == 0 else 300.0 + 90000.0 / (1.0 + u * u)
    samples.append(min(65535, round(16.0 * math.sqrt(counts))))
open(f"{directory}/FINE", "wb").write(struct.pack(f"<{len(samples)}H", *samples))
END
(cd "$fine" && "$folva" -f xy,xye,csv,classic,gsas,cif 1 </dev/null >"$scratch/out.txt" 2>&1) ||
  fail "folva -f xy,xye,csv,classic,gsas,cif 1 failed: $(tail -n 3 "$scratch/out.txt")"
grep -q '^Warning: 1 classic table repeats abscissas' "$scratch/out.txt" ||
  fail "no warning that the fine scan's classic table repeats abscissas"

# WEAK, 10.000 to 30.000 by 0.002 (10000 points), most of them at a count
# of 0, with one peak at 20.000; and names that CIF must quote or escape.
odd=$scratch/odd
mkdir "$odd"
"$python" - "$odd" <<'END'
import math
import struct
import sys

directory = sys.argv[1]
names = ["WEAK", "A'B\"C", ";SEMI", "#HASH", "_U$X", "x'y"]
header = bytearray(128)
struct.pack_into("<H", header, 0, len(names) + 1)
index = bytes(header)
for name in names:
    start, end, step = (10000, 30000, 2) if name == "WEAK" else (5000, 5500, 5)
    record = bytearray(128)
    record[0:8] = name.encode().ljust(8)
    for offset, value in ((18, start), (22, end), (30, step)):
        struct.pack_into("<HH", record, offset, value >> 16, value & 0xFFFF)
    index += bytes(record)
    samples = []
    for k in range((end - start) // step):
        u = (k - 5000) / 25.0
        counts = 40.0 / (1.0 + u * u) + (1.0 if k % 7 == 0 else 0.0)
        samples.append(min(65535, round(16.0 * math.sqrt(counts))) if counts >= 0.5 else 0)
    open(f"{directory}/{name}", "wb").write(struct.pack(f"<{len(samples)}H", *samples))
open(f"{directory}/INDEX", "wb").write(index)
END
(cd "$odd" && "$folva" --all -f xye,gsas,cif --wavelength=1.5406,1.5444,0.5 </dev/null >"$scratch/out.txt" 2>&1) ||
  fail "folva --all -f xye,gsas,cif failed: $(tail -n 3 "$scratch/out.txt")"

# shellcheck disable=SC2046 # one word a name
"$python" .ci/read_tables.py "$work" $(cut -d ' ' -f 2 "$scratch/ok.txt") ||
  fail "a reader did not read the sample's tables as written"
"$python" .ci/read_tables.py "$fine" FINE --classic-not-increasing FINE ||
  fail "a reader did not read the fine scan's tables as written"
# shellcheck disable=SC2046 # one word a name
"$python" .ci/read_refinement.py "$work" $(cut -d ' ' -f 2 "$scratch/ok.txt") ||
  fail "a refinement reader did not read the sample's tables as written"
"$python" .ci/read_refinement.py "$fine" FINE ||
  fail "a refinement reader did not read the fine scan's tables as written"
"$python" .ci/read_refinement.py "$odd" WEAK "A'B\"C" ";SEMI" "#HASH" "_U\$X" "x'y" --fit WEAK ||
  fail "a refinement reader did not read the weak scan or the odd names as written"
echo "$LEG: every reader read every format as written"
