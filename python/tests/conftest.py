"""Catalogues made for the tests of the folva module, and the folva program
that the module's results are checked against."""
import os
import shutil
import struct
import subprocess
import warnings

import numpy as np
import pytest

FOLVA_EXE = os.environ.get("FOLVA_EXE", "")
SAMPLE_DIR = os.environ.get("FOLVA_SAMPLE_DIR", "")


def word_pair(thousandths):
    """A count of thousandths as stored: the high 16-bit word first."""
    return struct.pack("<HH", thousandths >> 16, thousandths & 0xFFFF)


def entry_record(name, start, end, step):
    """One 128-byte entry record; `name` as bytes, padded with spaces."""
    record = bytearray(128)
    record[0:8] = name.ljust(8, b" ")[:8]
    record[18:22] = word_pair(start)
    record[22:26] = word_pair(end)
    record[30:34] = word_pair(step)
    return bytes(record)


def write_index(directory, entries, count=None):
    """INDEX in `directory` for (name, start, end, step) tuples; `count`
    overrides the header's record count."""
    header = bytearray(128)
    header[0:2] = struct.pack("<H", len(entries) + 1 if count is None else count)
    with open(os.path.join(os.fsencode(directory), b"INDEX"), "wb") as f:
        f.write(bytes(header) + b"".join(entry_record(*e) for e in entries))


def write_samples(directory, name, samples):
    """The data file `name` (bytes) holding `samples` as little-endian uint16."""
    path = os.path.join(os.fsencode(directory), name)
    np.asarray(samples, dtype="<u2").tofile(path)
    return path


def exact_points(start, end, step):
    """The reference count: the k with start + k*step < end, in integers."""
    if start >= end:
        return 0
    return -(-(end - start) // step)


def reference_x(start, step, points):
    """The reference abscissas from Python's own integers, one division each."""
    return np.array([(start + k * step) / 1000 for k in range(points)], dtype=np.float64)


def run_folva(directory, *arguments):
    """Runs the program in `directory`; returns the completed process."""
    if not FOLVA_EXE:
        pytest.skip("FOLVA_EXE is not set")
    return subprocess.run([FOLVA_EXE, *arguments], cwd=directory, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)


def program_xy(directory, number):
    """The program's `xy` table of entry `number` as (x, intensity) arrays, or
    None where this build of the program has no `xy` format."""
    done = run_folva(directory, "--format", "xy", str(number))
    if done.returncode == 2:
        return None
    assert done.returncode == 0, done.stderr
    names = [n for n in os.listdir(directory) if n.endswith(".xy")]
    assert len(names) == 1, names
    path = os.path.join(directory, names[0])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # an empty range's table holds no data
        table = np.loadtxt(path, comments="#", ndmin=2).reshape(-1, 2)
    os.remove(path)
    return table[:, 0], table[:, 1]


@pytest.fixture
def sample_dir(tmp_path):
    """A scratch copy of the bundled sample catalogue."""
    if not SAMPLE_DIR:
        pytest.skip("FOLVA_SAMPLE_DIR is not set")
    target = tmp_path / "sample"
    shutil.copytree(SAMPLE_DIR, target)
    return target

