"""A catalogue as one frame or dataset, with its metadata; the entries'
sigma against the program's xye table; pickling and copying; the states
as an enumeration; the version."""
import copy
import multiprocessing
import os
import pickle
import sys
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import folva
from conftest import run_folva, write_index, write_samples

pd = pytest.importorskip("pandas")

# Entries 1, 2 and 4 read; 3 is missing and 5 too short. Entry 1 holds a
# zero count, whose sigma is the formats' rule at a zero.
ENTRIES = [(b"A", 1000, 1010, 1), (b"B", 2000, 2030, 5), (b"GONE", 0, 10, 1),
           (b"C", 1000, 1010, 1), (b"SHORT", 0, 100, 1)]


@pytest.fixture
def mixed(tmp_path):
    write_samples(tmp_path, b"A", [0, 16, 17, 65535, 1, 2, 3, 4, 5, 6])
    write_samples(tmp_path, b"B", [100, 200, 300, 400, 500, 600])
    write_samples(tmp_path, b"C", range(40, 50))
    write_samples(tmp_path, b"SHORT", range(5))
    write_index(tmp_path, ENTRIES)
    return tmp_path


def failure_of(entry):
    with pytest.raises(folva.Error) as caught:
        entry.read()
    return str(caught.value)


def test_the_catalogue_frame(mixed):
    catalogue = folva.Catalogue(mixed)
    with pytest.raises(folva.FileError) as caught:
        catalogue.to_frame()
    assert str(caught.value) == failure_of(catalogue.entry(3))

    frame = catalogue.to_frame(errors="skip")
    assert list(frame.columns) == ["entry", "abscissa", "intensity", "sigma"]
    assert isinstance(frame["entry"].dtype, pd.CategoricalDtype)
    assert list(frame["entry"].cat.categories) == [1, 2, 4]
    for number in (1, 2, 4):
        entry = catalogue.entry(number)
        rows = frame[frame["entry"] == number]
        x, y = entry.read()
        # Exactly the entry's own arrays, bit for bit.
        assert rows["abscissa"].to_numpy().tobytes() == x.tobytes()
        assert rows["intensity"].to_numpy().tobytes() == y.tobytes()
        assert rows["sigma"].to_numpy().tobytes() == entry.sigma().tobytes()
    assert len(frame) == 10 + 6 + 10
    attrs = frame.attrs
    assert attrs["entry"] == [1, 2, 4]
    assert attrs["name"] == ["A", "B", "C"]
    assert attrs["start"] == ["1.000", "2.000", "1.000"] and attrs["step"][1] == "0.005"
    assert attrs["points"] == [10, 6, 10] and attrs["end_thousandths"] == [1010, 2030, 1010]
    assert attrs["catalogue"] == str(mixed) and attrs["folva_version"] == folva.__version__
    assert attrs["failed"] == [(3, failure_of(catalogue.entry(3))),
                               (5, failure_of(catalogue.entry(5)))]

    # Chosen entries, in the order asked for.
    chosen = catalogue.to_frame(entries=[4, 1])
    assert list(chosen["entry"].cat.categories) == [4, 1]
    assert list(chosen["entry"][:1]) == [4] and "failed" not in chosen.attrs
    np.testing.assert_array_equal(chosen["intensity"][10:], catalogue.entry(1).read()[1])
    for entries, errors, kind in (([1, 1], "raise", ValueError), ([6], "raise", IndexError),
                                  ([0], "raise", IndexError), (None, "ignore", ValueError),
                                  ([1.0], "raise", TypeError)):
        with pytest.raises(kind):
            catalogue.to_frame(entries=entries, errors=errors)


def test_an_empty_choice_gives_an_empty_frame(mixed):
    frame = folva.Catalogue(mixed).to_frame(entries=[3], errors="skip")
    assert list(frame.columns) == ["entry", "abscissa", "intensity", "sigma"]
    assert len(frame) == 0 and frame.attrs["entry"] == [] and len(frame.attrs["failed"]) == 1


def test_a_file_that_shrinks_after_the_check_is_a_failure_too(mixed):
    # The frame checks every entry, then reads: a file cut in between is
    # told as the entry's failure, not read short.
    catalogue = folva.Catalogue(mixed)
    entry = catalogue.entry(4)
    with open(os.path.join(mixed, "C"), "r+b") as f:
        f.truncate(4)
    frame = catalogue.to_frame(entries=[1, 4, 2], errors="skip")
    assert list(frame["entry"].cat.categories) == [1, 2]
    assert frame.attrs["failed"] == [(4, failure_of(entry))]


def test_entry_attrs_and_datasets(mixed):
    xr = pytest.importorskip("xarray")
    catalogue = folva.Catalogue(mixed)
    entry = catalogue.entry(2)
    expected = {"entry": 2, "name": "B", "start": "2.000", "end": "2.030", "step": "0.005",
                "start_thousandths": 2000, "end_thousandths": 2030, "step_thousandths": 5,
                "points": 6, "catalogue": str(mixed), "folva_version": folva.__version__}
    assert entry.to_frame().attrs == expected
    dataset = entry.to_xarray()
    assert isinstance(dataset, xr.Dataset) and dataset.attrs == expected
    x, y = entry.read()
    assert dataset["abscissa"].values.tobytes() == x.tobytes()
    assert dataset["intensity"].dims == ("abscissa",)
    np.testing.assert_array_equal(dataset["intensity"], y)
    np.testing.assert_array_equal(dataset["sigma"], entry.sigma())

    # Entries 1 and 4 share their abscissas: one dataset along entry.
    shared = catalogue.to_xarray(entries=[1, 4])
    assert isinstance(shared, xr.Dataset)
    assert shared["intensity"].dims == ("entry", "abscissa")
    assert list(shared["entry"].values) == [1, 4] and shared.attrs["name"] == ["A", "C"]
    np.testing.assert_array_equal(shared["abscissa"], catalogue.entry(1).read()[0])
    np.testing.assert_array_equal(shared["sigma"].sel(entry=4), catalogue.entry(4).sigma())
    # Entry 2 does not: a dataset per entry.
    apart = catalogue.to_xarray(errors="skip")
    assert sorted(apart) == [1, 2, 4]
    assert apart[2].attrs == expected
    np.testing.assert_array_equal(apart[4]["intensity"], catalogue.entry(4).read()[1])


def test_a_missing_library_is_named(mixed, monkeypatch):
    entry = folva.Catalogue(mixed).entry(1)
    for module, package, call in (("xarray", "python3-xarray", entry.to_xarray),
                                  ("pandas", "python3-pandas", entry.to_frame)):
        monkeypatch.setitem(sys.modules, module, None)
        with pytest.raises(ImportError, match=package):
            call()


def test_sigma_is_the_xye_column(mixed):
    catalogue = folva.Catalogue(mixed)
    done = run_folva(mixed, "--format", "xye", "1")
    if done.returncode == 2:
        pytest.skip("this build of the program has no xye format")
    assert done.returncode == 0, done.stderr
    table = np.loadtxt(os.path.join(mixed, "A.xye"), comments="#")
    np.testing.assert_array_equal(catalogue.entry(1).sigma(), table[:, 2])
    np.testing.assert_array_equal(catalogue.to_frame(entries=[1])["sigma"], table[:, 2])


def largest(entry):
    x, y = entry.read()
    return entry.number, float(x[np.argmax(y)]), float(y.max())


def test_pickling_and_copying(mixed, monkeypatch):
    monkeypatch.chdir(mixed)
    catalogue = folva.Catalogue(".")
    # Pickled by path and number, the path made absolute, and read again.
    again = pickle.loads(pickle.dumps(catalogue))
    assert again.path == str(mixed) and len(again) == len(catalogue)
    entry = pickle.loads(pickle.dumps(catalogue.entry(2)))
    assert (entry.number, entry.name, entry.state) == (2, "B", "ok")
    np.testing.assert_array_equal(entry.read()[1], catalogue.entry(2).read()[1])
    assert pickle.loads(pickle.dumps(catalogue.entry(3))).state == folva.State.MISSING
    for copied in (copy.copy(catalogue.entry(4)), copy.deepcopy(catalogue).entry(4)):
        assert (copied.number, copied.name) == (4, "C")
        np.testing.assert_array_equal(copied.read()[0], catalogue.entry(4).read()[0])
    # Other processes, started afresh in another directory, read the same,
    # the catalogue opened from a relative path before the change.
    ok = [e for e in catalogue if e.state == "ok"]
    expected = [largest(e) for e in ok]
    monkeypatch.chdir("/")
    with ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        assert list(pool.map(largest, ok)) == expected
    # An entry whose catalogue changed meanwhile is the one now there.
    write_index(mixed, ENTRIES[:1])
    with pytest.raises(IndexError):
        pickle.loads(pickle.dumps(catalogue.entry(2)))


def test_the_states_and_the_version(mixed):
    states = [e.state for e in folva.Catalogue(mixed)]
    assert states == ["ok", "ok", "missing", "ok", "too short"]
    assert all(isinstance(s, folva.State) for s in states)
    assert [str(s) for s in states] == ["ok", "ok", "missing", "ok", "too short"]
    assert repr(states) == repr(["ok", "ok", "missing", "ok", "too short"])
    assert f"{states[4]}" == "too short" and {"missing": 1}[states[2]] == 1
    assert folva.State("step 0") is folva.State.STEP_ZERO
    assert pickle.loads(pickle.dumps(folva.State.UNREADABLE)) is folva.State.UNREADABLE
    done = run_folva(mixed, "--version")
    assert done.stdout.decode().splitlines()[0] == "folva " + folva.__version__
