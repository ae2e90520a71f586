"""A 20-million-point entry: the memory a read takes, and other threads
running while it reads."""
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import folva
from conftest import write_index

POINTS = 20_000_000


@pytest.fixture(scope="module")
def large_dir(tmp_path_factory):
    directory = tmp_path_factory.mktemp("large")
    write_index(directory, [(b"S20M", 10000, 10000 + POINTS, 1)])
    samples = (np.arange(POINTS, dtype=np.uint32) * 2654435761 % 65536).astype("<u2")
    samples.tofile(directory / "S20M")
    return directory


PEAK_SCRIPT = textwrap.dedent("""
    import resource, sys
    import folva
    entry = folva.Catalogue(sys.argv[1]).entry(1)
    method = sys.argv[2]
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    arrays = getattr(entry, method)()
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    size = sum(a.nbytes for a in arrays) if isinstance(arrays, tuple) else arrays.nbytes
    print((after - before) * 1024, size)
""")


@pytest.mark.parametrize("method, size", [("read", POINTS * 16), ("samples", POINTS * 2)])
def test_memory_peak_is_the_arrays_and_a_bounded_buffer(large_dir, method, size):
    done = subprocess.run([sys.executable, "-c", PEAK_SCRIPT, str(large_dir), method],
                          capture_output=True, text=True, timeout=120, check=True)
    growth, arrays = map(int, done.stdout.split())
    assert arrays == size
    # The data file itself (40 MB) is never held whole, nor any copy of the arrays.
    assert growth <= arrays + 8 * 2**20, (growth, arrays)


def test_other_threads_run_while_an_entry_is_read(large_dir):
    entry = folva.Catalogue(large_dir).entry(1)
    entry.read()  # the first arrays' pages are the slowest to come
    looping = threading.Event()
    done = threading.Event()
    took = []

    def read():
        looping.wait()
        for _ in range(4):
            began = time.perf_counter()
            entry.read()
            took.append(time.perf_counter() - began)
        done.set()

    reader = threading.Thread(target=read)
    reader.start()
    last = time.perf_counter()
    longest = 0.0
    looping.set()
    while not done.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    reader.join()
    # Holding the interpreter lock through a read would stop this loop for
    # all of it; released, the loop waits a switch interval or so at a time.
    assert longest < 0.75 * min(took), (longest, took)
