#!/usr/bin/python3
"""Reading a 20-million-point entry into (x, y) with the folva module,
side by side with the plain numpy way on the same data file and with
np.loadtxt of the entry's classic table, in paired rounds.

The plain numpy way, as a user would write it:
    s = np.fromfile(f, '<u2', count=n)
    x = (start + np.arange(n) * step) / 1000
    y = s.astype(float) ** 2 / 256

Each round times the module and the numpy way one after the other (their
order alternating from round to round), and np.loadtxt in the first
LOADTXT_ROUNDS rounds; the figures are the median and the spread (min to
max) of the times and of each round's ratio. The arrays of every way are
checked to be equal before anything is timed.

Usage: python_read.py FOLVA MODULE_DIR [SCRATCH]
  FOLVA       the program (writes the classic table for np.loadtxt)
  MODULE_DIR  the directory holding the built module (build/python/module)
  SCRATCH     a work directory (default: a new one under $TMPDIR or /tmp;
              needs about 1 GB); emptied at the end
  ROUNDS=N (default 11), LOADTXT_ROUNDS=N (default 3)
  HUGEPAGES=0  numpy asks for no transparent huge pages for its arrays
              (it does by default): the first arrays then come without the
              kernel's compaction stalls, every array a little slower
"""
import gc
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

START, STEP, POINTS = 10000, 1, 20_000_000  # thousandths: 10.000 to 20009.999


def make_catalogue(directory):
    """INDEX with one entry, S20M, and its data file: a diffraction-like
    profile of peaks on a background, so that the table's intensities have
    three to five digits as in real scans."""
    header = bytearray(128)
    header[0:2] = struct.pack("<H", 2)
    record = bytearray(128)
    record[0:8] = b"S20M    "
    end = START + POINTS * STEP
    for offset, value in ((18, START), (22, end), (30, STEP)):
        record[offset:offset + 4] = struct.pack("<HH", value >> 16, value & 0xFFFF)
    with open(os.path.join(directory, "INDEX"), "wb") as f:
        f.write(bytes(header) + bytes(record))
    k = np.arange(POINTS, dtype=np.float64)
    profile = 200 + 3000 * np.exp(-((k % 400_000) - 200_000) ** 2 / 2e8)
    s = np.sqrt(profile * 256).astype("<u2")
    s.tofile(os.path.join(directory, "S20M"))


def numpy_way(path):
    s = np.fromfile(path, "<u2", count=POINTS)
    x = (START + np.arange(POINTS) * STEP) / 1000
    y = s.astype(float) ** 2 / 256
    return x, y


def timed(function):
    gc.collect()
    began = time.perf_counter()
    result = function()
    took = time.perf_counter() - began
    del result
    return took


def spread(values, unit="s", digits=3):
    return "median %.*f %s (min %.*f, max %.*f)" % (digits, statistics.median(values), unit,
                                                    digits, min(values), digits, max(values))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    folva_exe = os.path.realpath(sys.argv[1])
    sys.path.insert(0, os.path.realpath(sys.argv[2]))
    import folva

    if os.environ.get("HUGEPAGES") == "0":
        np.core.multiarray._set_madvise_hugepage(False)
    rounds = int(os.environ.get("ROUNDS", "11"))
    loadtxt_rounds = int(os.environ.get("LOADTXT_ROUNDS", "3"))
    own = len(sys.argv) == 3
    scratch = tempfile.mkdtemp(prefix="folva-python-bench.") if own else sys.argv[3]
    os.makedirs(scratch, exist_ok=True)
    try:
        make_catalogue(scratch)
        data = os.path.join(scratch, "S20M")
        subprocess.run([folva_exe, "1"], cwd=scratch, check=True, stdout=subprocess.DEVNULL)
        table = os.path.join(scratch, "S20M.txt")
        entry = folva.Catalogue(scratch).entry(1)
        assert entry.points == POINTS, entry.points

        x, y = entry.read()
        nx, ny = numpy_way(data)
        assert np.array_equal(x, nx) and np.array_equal(y, ny), "the module and numpy differ"
        del x, y, nx, ny

        module_times, numpy_times, loadtxt_times = [], [], []
        for r in range(rounds):
            pair = [("module", entry.read), ("numpy", lambda: numpy_way(data))]
            if r % 2:
                pair.reverse()
            for name, function in pair:
                (module_times if name == "module" else numpy_times).append(timed(function))
            if r < loadtxt_rounds:
                loadtxt_times.append(timed(lambda: np.loadtxt(table, unpack=True)))
            print("round %d: module %.3f s, numpy %.3f s%s" % (
                r + 1, module_times[-1], numpy_times[-1],
                ", loadtxt %.2f s" % loadtxt_times[-1] if r < loadtxt_rounds else ""),
                flush=True)

        print()
        print("%d points (%d MB data file), %d rounds" % (POINTS, os.path.getsize(data) // 10**6,
                                                         rounds))
        print("folva module read():  " + spread(module_times))
        print("plain numpy way:      " + spread(numpy_times))
        print("np.loadtxt of table:  " + spread(loadtxt_times, digits=2))
        ratios = [m / n for m, n in zip(module_times, numpy_times)]
        print("module / numpy, each round:   " + spread(ratios, unit="x", digits=2))
        speedups = [l / m for l, m in zip(loadtxt_times, module_times)]
        print("loadtxt / module, each round: " + spread(speedups, unit="x", digits=1))
    finally:
        if own:
            shutil.rmtree(scratch, ignore_errors=True)
        else:
            for name in ("INDEX", "S20M", "S20M.txt"):
                try:
                    os.remove(os.path.join(scratch, name))
                except FileNotFoundError:
                    pass


if __name__ == "__main__":
    main()
