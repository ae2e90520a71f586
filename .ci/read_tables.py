"""Loads folva's tables into the programs that read them and checks what
each one makes of them against the catalogue and the data file.

Usage: python3 read_tables.py DIR NAME... [--classic-not-increasing NAME]

For each entry NAME of DIR/INDEX (its first entry of that data name), the
tables NAME.xy, NAME.xye and NAME.csv must already be written. Every
reader must find exactly the entry's points (start + k*step below end,
computed here from the stored thousandths), the first and last abscissa,
strictly increasing abscissas and the largest intensity s*s/256 rounded;
numpy and fityk must also take the xye's third column as s/16 (1 at a
zero count).
numpy.loadtxt reads xy and xye, pandas.read_csv csv (default arguments)
and xy (TAB, '#' comments, no header row), gnuplot's stats xy, fityk xye
with its sigma column, xylib's xyconv xy (as text) and csv.
--classic-not-increasing NAME: NAME.txt, the classic table, must give
abscissas that are not strictly increasing (its two decimals repeat).
Prints one line per reader and table; exits 1 at the first mismatch.
"""
import os
import struct
import subprocess
import sys

import numpy as np
import pandas as pd


def fail(message):
    print(f"readers: FAIL: {message}")
    sys.exit(1)


def catalogue_entry(directory, name):
    """(start, end, step) in thousandths of the first entry named `name`."""
    data = open(os.path.join(directory, "INDEX"), "rb").read()
    count = struct.unpack_from("<H", data, 0)[0]

    def word_pair(record, offset):
        high, low = struct.unpack_from("<HH", record, offset)
        return high << 16 | low

    for k in range(1, count):
        record = data[128 * k : 128 * (k + 1)]
        field = record[:8].split(b"\0")[0].split(b" ")[0]
        if field.decode("latin-1") == name:
            return word_pair(record, 18), word_pair(record, 22), word_pair(record, 30)
    fail(f"no entry named {name} in {directory}/INDEX")


def expected(directory, name):
    start, end, step = catalogue_entry(directory, name)
    points = (end - start + step - 1) // step if end > start else 0
    raw = open(os.path.join(directory, name), "rb").read(2 * points)
    samples = np.frombuffer(raw, dtype="<u2").astype(np.int64)
    return {
        "points": points,
        "first": start,
        "last": start + (points - 1) * step,
        "largest": int(((samples * samples + 128) >> 8).max()),
        "samples": samples,
        # The sigma column in sixteenths: s, but 16 (sigma 1) at a zero count.
        "sixteenths": np.where(((samples * samples + 128) >> 8) == 0, 16, samples),
    }


def thousandths(x):
    return int(round(float(x) * 1000))


def check(reader, path, want, points, first, last, increasing, largest):
    got = (points, thousandths(first), thousandths(last), bool(increasing), int(round(largest)))
    need = (want["points"], want["first"], want["last"], True, want["largest"])
    shown = f"{got[0]} points, {first:.3f} to {last:.3f}, " + (
        "increasing" if got[3] else "NOT increasing"
    ) + f", largest {got[4]}"
    if got != need:
        fail(f"{reader} on {os.path.basename(path)}: {shown}; expected {need}")
    print(f"readers: {reader:<24} {os.path.basename(path):<14} {shown}")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail(f"{command[0]} ended with status {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def read_with_numpy(path, want, sigma):
    table = np.loadtxt(path, ndmin=2)
    x, y = table[:, 0], table[:, 1]
    check("numpy.loadtxt", path, want, len(x), x[0], x[-1], np.all(np.diff(x) > 0), y.max())
    if sigma and not np.array_equal(table[:, 2] * 16, want["sixteenths"]):
        fail(f"numpy.loadtxt on {path}: the third column is not s/16 (1 at a zero count)")


def read_with_pandas(path, want, **arguments):
    frame = pd.read_csv(path, **arguments)
    x, y = frame.iloc[:, 0].to_numpy(), frame.iloc[:, 1].to_numpy()
    if not arguments and list(frame.columns) != ["abscissa", "intensity"]:
        fail(f"pandas.read_csv on {path}: columns {list(frame.columns)}")
    reader = "pandas.read_csv" + ("(tab, #)" if arguments else "")
    check(reader, path, want, len(x), x[0], x[-1], np.all(np.diff(x) > 0), y.max())


def read_with_gnuplot(path, want):
    script = (
        "set print '-'; bad = 0; p = -1e300; "
        f"stats '{path}' using (bad = bad + ($1 <= p ? 1 : 0), p = $1, $1):2 nooutput; "
        "print sprintf('%d %.3f %.3f %.0f %d', STATS_records, STATS_min_x, STATS_max_x, "
        "STATS_max_y, bad)"
    )
    records, first, last, largest, bad = run(["gnuplot", "-e", script]).split()
    check("gnuplot stats", path, want, int(records), float(first), float(last), bad == "0",
          float(largest))


def read_with_fityk(path, want):
    commands = (
        "set numeric_format='%.4f'; "
        f"@0 < {path}:1:2:3:; "
        "print M; print x[0]; print x[M-1]; print sum(n > 0 and x[n] <= x[n-1]); "
        "print max(y); print sum(s * 16)"
    )
    output = run(["cfityk", "-n", "-c", commands])
    if "No explicit std. dev." in output:
        fail(f"fityk on {path} did not take the sigma column")
    numbers = [line for line in output.splitlines() if line and (line[0].isdigit() or line[0] == "-")]
    if len(numbers) < 6:
        fail(f"fityk on {path} printed: {output}")
    points, first, last, bad, largest, sigma_sum = numbers[-6:]
    check("fityk (sigma column)", path, want, int(float(points)), float(first), float(last),
          float(bad) == 0, float(largest))
    if round(float(sigma_sum)) != int(want["sixteenths"].sum()):
        fail(f"fityk on {path}: the sum of 16 sigma is {sigma_sum}, not {want['sixteenths'].sum()}")


def read_with_xyconv(path, want, filetype):
    rows = [line.split() for line in run(["xyconv", "-t", filetype, path, "-"]).splitlines()
            if line and not line.startswith("#")]
    x = np.array([float(r[0]) for r in rows])
    y = np.array([float(r[1]) for r in rows])
    check(f"xyconv -t {filetype}", path, want, len(x), x[0], x[-1], np.all(np.diff(x) > 0),
          y.max())


def main(arguments):
    if len(arguments) < 2:
        sys.exit(__doc__)
    directory, names = arguments[0], arguments[1:]
    classic = None
    if "--classic-not-increasing" in names:
        at = names.index("--classic-not-increasing")
        classic = names[at + 1]
        names = names[:at] + names[at + 2 :]
    for name in names:
        want = expected(directory, name)
        base = os.path.join(directory, name)
        read_with_numpy(base + ".xy", want, False)
        read_with_numpy(base + ".xye", want, True)
        read_with_pandas(base + ".csv", want)
        read_with_pandas(base + ".xy", want, sep="\t", comment="#", header=None)
        read_with_gnuplot(base + ".xy", want)
        read_with_fityk(base + ".xye", want)
        read_with_xyconv(base + ".xy", want, "text")
        read_with_xyconv(base + ".csv", want, "csv")
    if classic is not None:
        x = np.loadtxt(os.path.join(directory, classic + ".txt"), ndmin=2)[:, 0]
        repeats = int(np.sum(np.diff(x) <= 0))
        if repeats == 0:
            fail(f"the classic {classic}.txt has strictly increasing abscissas")
        print(f"readers: numpy.loadtxt            {classic + '.txt':<14} {len(x)} points, "
              f"{repeats} abscissas not above the one before, as expected of two decimals")


if __name__ == "__main__":
    main(sys.argv[1:])
