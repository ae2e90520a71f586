"""A Dask cluster of two worker processes reading an archive that
folva.walk found: the catalogues travel pickled by their paths, each
worker reads its own, and the results are those of one process."""
import os
import time

import numpy as np
import pytest

import folva
from conftest import write_index, write_samples

distributed = pytest.importorskip(
    "distributed", reason="Dask's distributed scheduler (python3-distributed) is not installed")

# Tornado, under distributed 2022.12, warns of its own event loop.
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning")

CATALOGUES, ENTRIES, POINTS = 12, 8, 2000


@pytest.fixture
def archive(tmp_path):
    rng = np.random.default_rng(7)
    for c in range(CATALOGUES):
        directory = tmp_path / ("%d" % (2019 + c % 3)) / ("run%02d" % c)
        directory.mkdir(parents=True)
        entries = []
        for e in range(ENTRIES):
            name = b"S%d" % e
            write_samples(directory, name, rng.integers(0, 4000, POINTS))
            start = 1000 * (c + 1) + 10 * e
            entries.append((name, start, start + 5 * POINTS, 5))
        write_index(directory, entries)
    return tmp_path


def peaks(catalogue):
    """Each entry's largest intensity and its abscissa."""
    found = []
    for entry in catalogue:
        x, y = entry.read()
        k = int(np.argmax(y))
        found.append((entry.number, float(y[k]), float(x[k])))
    return catalogue.path, found


def test_a_local_cluster_reads_the_walk(archive):
    catalogues = list(folva.walk(archive))
    assert len(catalogues) == CATALOGUES
    expected = [peaks(c) for c in catalogues]
    began = time.monotonic()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        assert client.gather(client.map(peaks, catalogues)) == expected
        # Read in the workers' processes, so the catalogues did travel.
        pids = set(client.run(os.getpid).values())
        assert len(pids) == 2 and os.getpid() not in pids
    print("the cluster's run took %.1f s" % (time.monotonic() - began))
