"""Entries and catalogues that cannot be read: the state listed, the
exception raised (type, the program's message, errno, filename), and no
wait on a FIFO."""
import errno
import os
import threading

import pytest

import folva
from conftest import run_folva, write_index, write_samples


def make_failing(directory):
    """A catalogue with one entry per way of failing. Returns the rows:
    (number, state, exception type, message, errno, file name or None)."""
    d = os.fsencode(directory)
    os.mkdir(os.path.join(d, b"ADIR"))
    os.mkfifo(os.path.join(d, b"FIFO"))
    os.symlink(b"LOOP", os.path.join(d, b"LOOP"))
    os.symlink(b"NOWHERE", os.path.join(d, b"DANGLE"))
    write_samples(directory, b"SHORT", range(10))
    write_samples(directory, b"ZERO", range(10))
    write_index(directory, [
        (b"GONE", 0, 1000, 10),
        (b"ADIR", 0, 1000, 10),
        (b"FIFO", 0, 1000, 10),
        (b"SHORT", 0, 1000, 10),
        (b"ZERO", 0, 1000, 0),
        (b"a/b", 0, 1000, 10),
        (b"", 0, 1000, 10),
        (b"LOOP", 0, 1000, 10),
        (b"DANGLE", 0, 1000, 10),
    ])
    path = lambda name: os.path.join(str(directory), name)
    return [
        (1, "missing", folva.FileError, "Could not open the file 'GONE'", errno.ENOENT,
         path("GONE")),
        (2, "unreadable", folva.FileError, "Could not open the file 'ADIR'", None,
         path("ADIR")),
        (3, "unreadable", folva.FileError, "Could not open the file 'FIFO'", None,
         path("FIFO")),
        (4, "too short", folva.FileError,
         "The file 'SHORT' holds 10 samples, fewer than the 100 needed", None,
         path("SHORT")),
        (5, "step 0", folva.Error,
         "The entry for the file 'ZERO' has a step of 0 and never ends", None, None),
        (6, "not a file name", folva.Error,
         "The data name 'a/b' is not a file name in this directory", None, None),
        # An empty data name is no file, not the catalogue's directory.
        (7, "missing", folva.FileError, "Could not open the file ''", errno.ENOENT, ""),
        # The system's code from the same opening that decided the state.
        (8, "unreadable", folva.FileError, "Could not open the file 'LOOP'", errno.ELOOP,
         path("LOOP")),
        (9, "missing", folva.FileError, "Could not open the file 'DANGLE'", errno.ENOENT,
         path("DANGLE")),
    ]


def test_failing_entries(tmp_path):
    rows = make_failing(tmp_path)
    catalogue = folva.Catalogue(tmp_path)
    for number, state, kind, message, code, filename in rows:
        entry = catalogue.entry(number)
        assert entry.state == state, number
        for call in (entry.read, entry.samples, entry.sigma):
            with pytest.raises(folva.Error) as caught:
                call()
            e = caught.value
            assert type(e) is kind, (number, type(e))
            assert str(e) == message
            assert isinstance(e, OSError) == (kind is folva.FileError)
            if kind is folva.FileError:
                assert e.errno == code and e.filename == filename, (number, e.errno, e.filename)
            assert e.args == (message,)
        # The same sentence as the program prints for that entry, after the
        # word that begins it on a terminal.
        done = run_folva(tmp_path, str(number))
        assert done.returncode == 1
        assert done.stderr.decode().splitlines() == ["Error: " + message]


def test_a_fifo_returns_at_once(tmp_path):
    make_failing(tmp_path)
    catalogue = folva.Catalogue(tmp_path)
    outcome = []

    def read_fifo():
        try:
            catalogue.entry(3).read()
        except folva.FileError as e:
            outcome.append(e)

    reader = threading.Thread(target=read_fifo, daemon=True)
    reader.start()
    reader.join(10)  # a read that waits for a writer would still be running
    assert not reader.is_alive(), "reading an entry whose data file is a FIFO blocks"
    assert len(outcome) == 1


def test_a_file_cut_after_listing_is_refused_before_reading(tmp_path):
    write_samples(tmp_path, b"CUT", range(100))
    write_index(tmp_path, [(b"CUT", 0, 1000, 10)])
    entry = folva.Catalogue(tmp_path).entry(1)
    assert entry.state == "ok"
    write_samples(tmp_path, b"CUT", range(99))
    with pytest.raises(folva.FileError,
                       match=r"^The file 'CUT' holds 99 samples, fewer than the 100 needed$"):
        entry.read()
    os.remove(os.path.join(tmp_path, "CUT"))
    with pytest.raises(OSError) as caught:
        entry.read()
    assert caught.value.errno == errno.ENOENT


@pytest.mark.parametrize("setup, message, code", [
    (lambda d: None, "Could not open the file 'INDEX'", errno.ENOENT),
    (lambda d: os.mkdir(d / "INDEX"), "Could not open the file 'INDEX'", None),
    (lambda d: os.mkfifo(d / "INDEX"), "Could not open the file 'INDEX'", None),
    (lambda d: write_index(d, [(b"A", 0, 10, 1)], count=5),
     "The file 'INDEX' ends before record 2", None),
    (lambda d: (d / "INDEX").write_bytes(b"\x02"), "The file 'INDEX' ends before record 0",
     None),
])
def test_catalogues_that_cannot_be_read(tmp_path, setup, message, code):
    setup(tmp_path)
    with pytest.raises(folva.FileError) as caught:
        folva.Catalogue(tmp_path)
    assert str(caught.value) == message
    assert caught.value.errno == code
    assert caught.value.filename == os.path.join(str(tmp_path), "INDEX")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads a file without read permission")
def test_a_data_file_without_read_permission(tmp_path):
    path = write_samples(tmp_path, b"LOCKED", range(10))
    os.chmod(path, 0)
    write_index(tmp_path, [(b"LOCKED", 0, 10, 1)])
    entry = folva.Catalogue(tmp_path).entry(1)
    assert entry.state == "unreadable"
    with pytest.raises(folva.FileError) as caught:
        entry.read()
    assert caught.value.errno == errno.EACCES
    assert str(caught.value) == "Could not open the file 'LOCKED'"


def test_entry_numbers_outside_the_catalogue(tmp_path):
    write_samples(tmp_path, b"A", range(10))
    write_index(tmp_path, [(b"A", 0, 10, 1)])
    catalogue = folva.Catalogue(tmp_path)
    for number in (0, 2, -1):
        with pytest.raises(IndexError):
            catalogue.entry(number)


@pytest.mark.parametrize("path", ["p\0x", b"p\0x", "p/INDEX\0"])
def test_a_path_holding_nul_is_refused_as_open_refuses_it(tmp_path, path):
    with pytest.raises(ValueError, match="null byte"):
        open(path)
    with pytest.raises(ValueError, match="null byte"):
        folva.Catalogue(path)
