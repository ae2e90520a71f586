#!/usr/bin/python3
"""A whole catalogue of 1,000 entries of 2,000 points as one pandas frame:
Catalogue.to_frame() side by side with the same frame made by hand from
each entry's read() (the baseline), and with pd.read_csv over the
entries' 1,000 xy tables; then the Dask recipe of docs/python.md (a
LocalCluster of two worker processes over folva.walk of an archive of 20
such catalogues), timed whole, start of the cluster included.

The baseline, as a user would write it:
    parts = [e.read() for e in catalogue]
    x = np.concatenate([p[0] for p in parts]); y = np.concatenate(...)
and, for comparison, the whole frame by hand (sigma(), the categorical
entry column and pd.DataFrame too).

Each round times to_frame(), the baseline and the frame by hand one after
the other, their order turning from round to round; pd.read_csv in the
first CSV_ROUNDS rounds. The
figures are the median and spread (min to max) of times and of each
round's ratio. The frames are checked to be equal before anything is
timed.

Usage: python_frame.py FOLVA MODULE_DIR [SCRATCH]
  FOLVA       the program (writes the xy tables for pd.read_csv)
  MODULE_DIR  the directory holding the built module (build/python/module)
  SCRATCH     a work directory (default: a new one under $TMPDIR or /tmp;
              needs about 150 MB); emptied at the end
  ROUNDS=N (default 11), CSV_ROUNDS=N (default 3), DASK=0 skips the cluster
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
import pandas as pd

ENTRIES, POINTS, ARCHIVE = 1000, 2000, 20


def make_catalogue(directory, seed=1):
    """INDEX of ENTRIES entries of POINTS points each (start 10.000 plus a
    little per entry, step 0.010), their data files a peak on a background."""
    os.makedirs(directory, exist_ok=True)
    header = bytearray(128)
    header[0:2] = struct.pack("<H", ENTRIES + 1)
    records = []
    k = np.arange(POINTS, dtype=np.float64)
    rng = np.random.default_rng(seed)
    for n in range(ENTRIES):
        record = bytearray(128)
        name = b"E%05d" % n
        record[0:8] = name.ljust(8)
        start, step = 10000 + n, 10
        for offset, value in ((18, start), (22, start + POINTS * step), (30, step)):
            record[offset:offset + 4] = struct.pack("<HH", value >> 16, value & 0xFFFF)
        records.append(bytes(record))
        centre = rng.uniform(200, 1800)
        profile = 200 + 3000 * np.exp(-(k - centre) ** 2 / 800)
        np.sqrt(profile * 256).astype("<u2").tofile(os.path.join(directory, name.decode()))
    with open(os.path.join(directory, "INDEX"), "wb") as f:
        f.write(bytes(header) + b"".join(records))


def concatenated(catalogue):
    """The measured baseline: each entry's read(), concatenated."""
    parts = [e.read() for e in catalogue]
    return np.concatenate([p[0] for p in parts]), np.concatenate([p[1] for p in parts])


def by_hand(catalogue):
    """The whole frame made by hand, sigma and entry column included."""
    entries = list(catalogue)
    parts = [e.read() for e in entries]
    sigmas = [e.sigma() for e in entries]
    numbers = [e.number for e in entries]
    frame = pd.DataFrame({"abscissa": np.concatenate([p[0] for p in parts]),
                          "intensity": np.concatenate([p[1] for p in parts]),
                          "sigma": np.concatenate(sigmas)})
    codes = np.repeat(np.arange(len(entries), dtype=np.int32), [e.points for e in entries])
    frame.insert(0, "entry", pd.Categorical.from_codes(codes, categories=numbers))
    return frame


def read_tables(directory, catalogue):
    frames = []
    for e in catalogue:
        t = pd.read_csv(os.path.join(directory, e.name + ".xy"), sep="\t", comment="#",
                        header=None, names=["abscissa", "intensity"])
        t.insert(0, "entry", e.number)
        frames.append(t)
    return pd.concat(frames, ignore_index=True)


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


def peaks(catalogue):
    found = []
    for entry in catalogue:
        x, y = entry.read()
        k = int(np.argmax(y))
        found.append((entry.number, float(y[k]), float(x[k])))
    return found


def dask_run(folva, root):
    import distributed
    began = time.perf_counter()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        catalogues = list(folva.walk(root))
        result = client.gather(client.map(peaks, catalogues))
    return time.perf_counter() - began, result, catalogues


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    folva_exe = os.path.realpath(sys.argv[1])
    sys.path.insert(0, os.path.realpath(sys.argv[2]))
    import folva

    rounds = int(os.environ.get("ROUNDS", "11"))
    csv_rounds = int(os.environ.get("CSV_ROUNDS", "3"))
    own = len(sys.argv) == 3
    scratch = tempfile.mkdtemp(prefix="folva-frame-bench.") if own else sys.argv[3]
    os.makedirs(scratch, exist_ok=True)
    try:
        directory = os.path.join(scratch, "one")
        make_catalogue(directory)
        subprocess.run([folva_exe, "-q", "--format", "xy", "--all"], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL)
        catalogue = folva.Catalogue(directory)
        frame, hand = catalogue.to_frame(), by_hand(catalogue)
        pd.testing.assert_frame_equal(frame, hand, check_exact=True)
        tables = read_tables(directory, catalogue)
        np.testing.assert_array_equal(tables["abscissa"], frame["abscissa"])
        del frame, hand, tables

        times = {"module": [], "baseline": [], "hand": []}
        ways = [("module", catalogue.to_frame), ("baseline", lambda: concatenated(catalogue)),
                ("hand", lambda: by_hand(catalogue))]
        csv_times = []
        for r in range(rounds):
            for name, function in ways[r % 3:] + ways[:r % 3]:
                times[name].append(timed(function))
            if r < csv_rounds:
                csv_times.append(timed(lambda: read_tables(directory, catalogue)))
            print("round %d: to_frame %.4f s, baseline %.4f s, by hand %.4f s%s" % (
                r + 1, times["module"][-1], times["baseline"][-1], times["hand"][-1],
                ", read_csv %.2f s" % csv_times[-1] if r < csv_rounds else ""), flush=True)
        module_times, hand_times = times["module"], times["baseline"]

        print()
        print("%d entries of %d points, %d rounds" % (ENTRIES, POINTS, rounds))
        print("Catalogue.to_frame():        " + spread(module_times, digits=4))
        print("read() concatenated by hand: " + spread(hand_times, digits=4))
        print("the whole frame by hand:     " + spread(times["hand"], digits=4))
        print("pd.read_csv of the xy tables: " + spread(csv_times, digits=2))
        ratios = [m / h for m, h in zip(module_times, hand_times)]
        print("to_frame / baseline, each round:  " + spread(ratios, unit="x", digits=2))
        speedups = [c / m for c, m in zip(csv_times, module_times)]
        print("read_csv / to_frame, each round:  " + spread(speedups, unit="x", digits=1))

        if os.environ.get("DASK") != "0":
            try:
                import distributed  # noqa: F401
            except ImportError:
                print("Dask: skipped, python3-distributed is not installed")
                return
            root = os.path.join(scratch, "archive")
            for c in range(ARCHIVE):
                make_catalogue(os.path.join(root, "%d" % (2019 + c % 4), "run%02d" % c), seed=c)
            took, result, catalogues = dask_run(folva, root)
            assert result == [peaks(c) for c in catalogues], "the cluster and one process differ"
            print("Dask LocalCluster (2 worker processes), %d catalogues of %d entries: %.2f s"
                  % (len(catalogues), ENTRIES, took))
    finally:
        shutil.rmtree(scratch if own else os.path.join(scratch, "one"), ignore_errors=True)
        if not own:
            shutil.rmtree(os.path.join(scratch, "archive"), ignore_errors=True)


if __name__ == "__main__":
    main()
