"""An entry's arrays: exact abscissas, exact intensities, the samples as
stored, checked against integer references, the data file's bytes and the
program's own `xy` table where this build has it."""
import os
import random

import numpy as np
import pytest

import folva
from conftest import (exact_points, program_xy, reference_x, write_index, write_samples)


def check_entry(directory, entry):
    """Every array of a readable entry against the data file and references."""
    raw = np.fromfile(os.path.join(os.fsencode(directory), entry.name_bytes), dtype="<u2")
    n = exact_points(entry.start_thousandths, entry.end_thousandths, entry.step_thousandths)
    assert entry.points == n
    s = raw[:n]
    x, y = entry.read()
    assert x.dtype == np.float64 and y.dtype == np.float64
    assert len(x) == len(y) == n
    np.testing.assert_array_equal(x, reference_x(entry.start_thousandths,
                                                 entry.step_thousandths, n))
    np.testing.assert_array_equal(y, s.astype(np.int64) ** 2 / 256)
    samples = entry.samples()
    assert samples.dtype == np.uint16
    np.testing.assert_array_equal(samples, s)
    # The counting error s/16, and 1 where the count written, s*s/256
    # rounded, is 0 (samples below 12), so that it can weigh a fit.
    np.testing.assert_array_equal(entry.sigma(), np.where(s < 12, 1.0, s / 16))
    xy = program_xy(directory, entry.number)
    if xy is not None:
        # The same points, the same abscissas as printed, and the intensity
        # the table rounds.
        assert len(xy[0]) == n
        np.testing.assert_array_equal(x, xy[0])
        np.testing.assert_array_equal(np.rint(y), xy[1])


def test_sample_catalogue(sample_dir):
    catalogue = folva.Catalogue(sample_dir)
    assert len(catalogue) == 7
    assert [e.number for e in catalogue] == list(range(1, 8))
    assert [e.name for e in catalogue] == ["QUARTZ", "CALCITE", "SI640", "RUTILE", "EDGE1K",
                                           "ANATASE1", "LOST01"]
    si640 = catalogue.entry(3)
    assert (si640.start, si640.end, si640.step) == (20.0, 120.0, 0.05)
    assert (si640.start_thousandths, si640.end_thousandths,
            si640.step_thousandths) == (20000, 120000, 50)
    assert si640.points == 2000 and si640.state == "ok"
    x, _ = si640.read()
    assert x[0] == 20.0 and x[-1] == 119.95
    for entry in catalogue:
        if entry.state == "ok":
            check_entry(sample_dir, entry)
    assert catalogue.entry(7).state == "missing"


def test_random_catalogues(tmp_path):
    rng = random.Random(23)
    entries = []
    for i in range(40):
        step = rng.choice([1, 2, 3, 7, 20, 25, 33, 50, 999, 1000, rng.randint(1, 5000)])
        points = rng.choice([0, 1, 63, 64, 65, 128, rng.randint(0, 3000)])
        span = points * step - rng.randint(0, step - 1)  # the end between two points
        start = rng.choice([0, rng.randint(0, 10**6), 2**32 - 1 - max(span, 0) - 1])
        end = start + max(span, 0)
        name = b"R%02d" % i
        entries.append((name, start, end, step))
        extra = rng.choice([0, 0, 1, 64, 1000])  # data beyond the range is ignored
        n = exact_points(start, end, step)
        write_samples(tmp_path, name, [rng.randint(0, 65535) for _ in range(n + extra)])
    write_index(tmp_path, entries)
    catalogue = folva.Catalogue(tmp_path)
    assert len(catalogue) == len(entries)
    for entry, (name, start, end, step) in zip(catalogue, entries):
        assert entry.name_bytes == name
        assert (entry.start_thousandths, entry.end_thousandths, entry.step_thousandths) == (
            start, end, step)
        assert entry.start == start / 1000 and entry.end == end / 1000
        assert entry.state == "ok"
        check_entry(tmp_path, entry)


def test_abscissas_at_the_largest_stored_values(tmp_path):
    # The last point's thousandths, 4294967294, need more than 32 bits once
    # multiplied out, and its double must still be the one division.
    write_index(tmp_path, [(b"TOP", 2**32 - 1 - 3 * 7, 2**32 - 1, 7), (b"ONE", 0, 2**32 - 1, 2**32 - 1)])
    write_samples(tmp_path, b"TOP", [0, 1, 255, 65535])
    write_samples(tmp_path, b"ONE", [65535])
    top, one = folva.Catalogue(tmp_path)
    x, y = top.read()
    assert list(x) == [(2**32 - 1 - 21 + 7 * k) / 1000 for k in range(3)]
    assert list(y) == [0.0, 1 / 256, 255 * 255 / 256]
    assert one.points == 1 and one.read()[1][0] == 65535 * 65535 / 256
    assert top.sigma()[2] == 255 / 16


def test_frame(sample_dir):
    pandas = pytest.importorskip("pandas")
    entry = folva.Catalogue(sample_dir).entry(3)
    frame = entry.to_frame()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == ["abscissa", "intensity", "sigma"]
    x, y = entry.read()
    np.testing.assert_array_equal(frame["abscissa"].to_numpy(), x)
    np.testing.assert_array_equal(frame["intensity"].to_numpy(), y)
    np.testing.assert_array_equal(frame["sigma"].to_numpy(), entry.sigma())


def test_frame_without_pandas(sample_dir, monkeypatch):
    import sys
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now fails
    with pytest.raises(ImportError, match="pandas"):
        folva.Catalogue(sample_dir).entry(3).to_frame()


def test_empty_range_gives_empty_arrays(tmp_path):
    write_index(tmp_path, [(b"EMPTY", 5000, 5000, 10), (b"BACK", 9000, 1000, 0)])
    write_samples(tmp_path, b"EMPTY", [])
    write_samples(tmp_path, b"BACK", [1, 2])
    for entry in folva.Catalogue(tmp_path):
        assert entry.state == "ok" and entry.points == 0
        x, y = entry.read()
        assert x.shape == y.shape == (0,) and entry.samples().shape == (0,)
