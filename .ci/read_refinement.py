"""Reads folva's refinement tables as the refinement programs do and checks
them against the catalogue and the data file.

Usage: python3 read_refinement.py DIR NAME... [--fit NAME]

For each entry NAME of DIR/INDEX (its first entry of that data name) the
tables NAME.cif, NAME.fxye and NAME.xye must be written:
- NAME.cif through PyCifRW, gemmi and xylib's `xyconv -t pdcif`: the point
  count, the range min, max and inc (max = min + (n - 1) inc, so that
  n = 1 + int(0.5 + (max - min) / inc)) and every count;
- NAME.fxye by GSAS-II's FXYE import rules (G2pwd_fxye.py): the title on
  the first line, the optional "Instrument parameter file:" second line,
  '#' comments, the BANK line's fields (NCHAN third, start and step in
  centidegrees sixth and seventh, FXYE), then "x y esd" a line with x in
  centidegrees, the weight 1/esd^2; records of at most 80 characters ended
  by CR LF; every x exact, y the count, esd the counting error (1 at a
  zero count, so that no weight is infinite);
- NAME.xye by np.genfromtxt(names=True, skip_header=...) and
  `xyconv -x last-line-header`, which must find the column names.
--fit NAME: NAME.xye, a weak scan with zero counts, is fitted with its
sigma column by fityk (a Gaussian) and scipy's curve_fit, which must both
converge near the peak.
Prints one line per reader and table; exits 1 at the first mismatch.
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_tables import expected, fail, run  # noqa: E402


def counts_of(want):
    return (want["samples"] * want["samples"] + 128) >> 8


def check_cif(reader, path, want, points, low, high, inc, counts):
    n = want["points"]
    if points != n or len(counts) != n:
        fail(f"{reader} on {path}: {points} points, {len(counts)} counts, not {n}")
    if n and (round(float(low) * 1000) != want["first"] or round(float(high) * 1000) != want["last"]):
        fail(f"{reader} on {path}: range {low} to {high}")
    if n and 1 + int(0.5 + (float(high) - float(low)) / float(inc)) != n:
        fail(f"{reader} on {path}: the range gives another point count")
    if not np.array_equal(np.array(counts, dtype=np.int64), counts_of(want)):
        fail(f"{reader} on {path}: the counts are not the table's")
    print(f"readers: {reader:<24} {os.path.basename(path):<14} {n} points")


def read_cif(path, want):
    from CifFile import ReadCif

    block = ReadCif(path).first_block()
    n = int(block["_pd_meas_number_of_points"])
    counts = [int(c) for c in block["_pd_meas_counts_total"]] if n else []
    items = [block.get(k, "0") for k in ("_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                                         "_pd_meas_2theta_range_inc")]
    check_cif("PyCifRW", path, want, n, *items, counts)

    import gemmi

    block = gemmi.cif.read_file(path).sole_block()
    n = int(block.find_value("_pd_meas_number_of_points"))
    counts = [int(c) for c in block.find_values("_pd_meas_counts_total")] if n else []
    items = [block.find_value(k) or "0" for k in ("_pd_meas_2theta_range_min",
                                                  "_pd_meas_2theta_range_max",
                                                  "_pd_meas_2theta_range_inc")]
    check_cif("gemmi", path, want, n, *items, counts)

    if n:
        rows = [line.split() for line in run(["xyconv", "-t", "pdcif", path, "-"]).splitlines()
                if line and not line.startswith("#")]
        x = [float(r[0]) for r in rows]
        check_cif("xyconv -t pdcif", path, want, len(rows), x[0], x[-1],
                  (x[-1] - x[0]) / max(1, len(x) - 1), [round(float(r[1])) for r in rows])


def read_fxye(path, want):
    raw = open(path, "rb").read()
    records = raw.split(b"\r\n")
    if records[-1] != b"":
        fail(f"GSAS rules on {path}: the last record is not ended by CR LF")
    records = records[:-1]
    for r in records:
        if len(r) > 80 or b"\n" in r or b"\r" in r:
            fail(f"GSAS rules on {path}: a record that is not one line of at most 80: {r!r}")
    lines = [r.decode("latin-1") for r in records]
    i = 1  # the first line is always the title
    if len(lines) > 1 and lines[1][:4].lower() == "inst" and ":" in lines[1]:
        name = lines[1].split(":")[1].strip("[]").strip()
        if not os.path.exists(os.path.join(os.path.dirname(path), name)):
            fail(f"GSAS rules on {path}: the instrument file {name} is not there")
        i = 2
    while i < len(lines) and lines[i].startswith("#"):
        i += 1
    bank = lines[i].split()
    if bank[0] != "BANK" or bank[4] != "CONS" or "FXYE" not in lines[i]:
        fail(f"GSAS rules on {path}: no FXYE BANK line: {lines[i]}")
    nchan, start, step = int(bank[2]), float(bank[5]) / 100, float(bank[6]) / 100
    data = [line.split() for line in lines[i + 1 :]]
    n = want["points"]
    if nchan != n or len(data) != n:
        fail(f"GSAS rules on {path}: NCHAN {nchan}, {len(data)} lines, not {n}")
    if n == 0:
        print(f"readers: {'GSAS-II FXYE rules':<24} {os.path.basename(path):<14} 0 points")
        return
    x = np.array([int(round(float(d[0]) * 10)) for d in data])  # thousandths of a degree
    y = np.array([int(d[1]) for d in data])
    esd = np.array([float(d[2]) for d in data])
    if round(start * 1000) != want["first"] or round((start + step * (n - 1)) * 1000) != want["last"]:
        fail(f"GSAS rules on {path}: start {start}, step {step}")
    if any(len(d) != 3 for d in data) or not np.array_equal(
            x, want["first"] + np.arange(n) * (want["last"] - want["first"]) // max(1, n - 1)):
        fail(f"GSAS rules on {path}: the abscissas are not start + k step exactly")
    if not np.array_equal(y, counts_of(want)):
        fail(f"GSAS rules on {path}: the counts are not the table's")
    if not np.array_equal(esd * 16, want["sixteenths"]) or np.any(esd <= 0):
        fail(f"GSAS rules on {path}: the esd is not the counting error")
    weights = np.where(y > 0, 1.0 / esd**2, 0.0)
    print(f"readers: {'GSAS-II FXYE rules':<24} {os.path.basename(path):<14} {n} points, "
          f"{np.count_nonzero(weights)} weighted")


def read_names(path, want):
    with open(path) as f:
        header = sum(1 for line in f if line.startswith("#"))
    table = np.genfromtxt(path, names=True, skip_header=header - 1)
    names = table.dtype.names
    if table.dtype.names != ("abscissa", "intensity", "sigma"):
        fail(f"np.genfromtxt(names=True) on {path}: names {table.dtype.names}")
    if not np.array_equal(table["sigma"] * 16, want["sixteenths"]):
        fail(f"np.genfromtxt on {path}: the sigma column is not the counting error")
    lines = run(["xyconv", "-t", "text", "-x", "last-line-header", path, "-"]).splitlines()
    titles = [line for line in lines if line.startswith("#") and "abscissa" in line]
    if not titles or titles[-1].lstrip("# ").split() != ["abscissa", "intensity", "sigma"]:
        fail(f"xyconv -x last-line-header on {path}: no column names")
    print(f"readers: {'column names':<24} {os.path.basename(path):<14} {' '.join(names)}")


def fit(path):
    table = np.loadtxt(path)
    x, y, s = table[:, 0], table[:, 1], table[:, 2]
    centre = x[np.argmax(y)]
    out = run(["cfityk", "-n", "-c",
               f"@0 < {path}:1:2:3:; guess Gaussian; fit; info $_2; info $_3"])
    # "$_2 = ~28.44014656 = 28.4401": the Gaussian's centre, then its hwhm.
    values = [line.split("~")[1].split()[0] for line in out.splitlines()
              if line.startswith(("$_2 ", "$_3 ")) and "~" in line]
    if "converged" not in out or "nan" in out.lower() or "error" in out.lower() or len(values) < 2:
        fail(f"fityk did not fit {path}: {out.strip()}")
    if abs(float(values[-2]) - centre) > 0.05:
        fail(f"fityk on {path}: centre {values[-2]}, the peak is at {centre}")
    print(f"readers: {'fityk fit (sigma)':<24} {os.path.basename(path):<14} centre {values[-2]}")

    from scipy.optimize import curve_fit

    def gauss(t, a, c, w, b):
        return a * np.exp(-((t - c) / w) ** 2 / 2) + b

    p, _, info, message, status = curve_fit(gauss, x, y, p0=[y.max(), centre, 0.05, 1.0], sigma=s,
                                            absolute_sigma=True, full_output=True)
    if status not in (1, 2, 3, 4) or not np.all(np.isfinite(p)) or abs(p[1] - centre) > 0.05:
        fail(f"scipy curve_fit on {path}: {message} {p}")
    print(f"readers: {'scipy curve_fit (sigma)':<24} {os.path.basename(path):<14} centre "
          f"{p[1]:.5f} in {info['nfev']} evaluations")


def main(arguments):
    if len(arguments) < 2:
        sys.exit(__doc__)
    directory, names = arguments[0], arguments[1:]
    fitted = None
    if "--fit" in names:
        at = names.index("--fit")
        fitted = names[at + 1]
        names = names[:at] + names[at + 2 :]
    for name in names:
        want = expected(directory, name)
        base = os.path.join(directory, name)
        read_cif(base + ".cif", want)
        read_fxye(base + ".fxye", want)
        read_names(base + ".xye", want)
    if fitted is not None:
        fit(os.path.join(directory, fitted + ".xye"))


if __name__ == "__main__":
    main(sys.argv[1:])
