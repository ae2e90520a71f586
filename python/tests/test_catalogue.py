"""The catalogue as listed: names with hostile bytes, empty catalogues, the
largest catalogue INDEX can hold, and the states beside the program's
--list."""
import inspect
import os

import numpy as np
import pytest

import folva
from conftest import run_folva, write_index, write_samples


def printable(name):
    """The listing's form of a name: bytes outside printable ASCII and the
    backslash as \\xHH."""
    return "".join(chr(b) if 0x20 <= b <= 0x7E and b != 0x5C else "\\x%02x" % b for b in name)


HOSTILE = [b"\x1b[31mR", b"caf\xc3\xa9", b"\xe9t\xe9", b"a\\x41", b"\x01\x7f\x80\xff", b"tab\tx"]


def test_hostile_names(tmp_path):
    for i, name in enumerate(HOSTILE):
        write_samples(tmp_path, name, [i] * 4)
    write_index(tmp_path, [(name, 0, 4, 1) for name in HOSTILE] + [(b"\x1bGONE", 0, 4, 1)])
    catalogue = folva.Catalogue(tmp_path)
    for i, (entry, name) in enumerate(zip(catalogue, HOSTILE)):
        assert entry.name_bytes == name
        assert entry.name == printable(name)
        assert entry.name.isprintable()
        assert entry.state == "ok"
        np.testing.assert_array_equal(entry.samples(), [i] * 4)
    missing = catalogue.entry(len(HOSTILE) + 1)
    with pytest.raises(folva.FileError) as caught:
        missing.read()
    # The message shows the name as listed; filename is the path itself.
    assert str(caught.value) == "Could not open the file '\\x1bGONE'"
    assert os.fsencode(caught.value.filename) == os.path.join(os.fsencode(tmp_path), b"\x1bGONE")


def test_names_end_at_a_space_or_nul(tmp_path):
    write_index(tmp_path, [(b"AB12    ", 0, 1, 1), (b"AB\0\0\0\0\0\0", 0, 1, 1),
                           (b"ABCDEFGH", 0, 1, 1), (b" LEADING", 0, 1, 1)])
    names = [e.name_bytes for e in folva.Catalogue(tmp_path)]
    assert names == [b"AB12", b"AB", b"ABCDEFGH", b""]


@pytest.mark.parametrize("count", [0, 1])
def test_empty_catalogue(tmp_path, count):
    write_index(tmp_path, [], count=count)
    catalogue = folva.Catalogue(tmp_path)
    assert len(catalogue) == 0
    assert list(catalogue) == []
    with pytest.raises(IndexError):
        catalogue.entry(1)


def test_the_largest_index(tmp_path):
    # A record count of 65535, the most 16 bits hold: 65534 entries.
    entries = [(b"E%05d" % n, n, n + 10, 1) for n in range(1, 65535)]
    write_index(tmp_path, entries)
    write_samples(tmp_path, b"E65534", range(10))
    catalogue = folva.Catalogue(str(tmp_path))
    assert len(catalogue) == 65534
    listed = list(catalogue)
    assert [e.number for e in listed[:3]] == [1, 2, 3]
    last = catalogue.entry(65534)
    assert (last.number, last.name, last.start_thousandths, last.points, last.state) == (
        65534, "E65534", 65534, 10, "ok")
    assert sum(e.state == "missing" for e in listed) == 65533


def test_states_as_the_program_lists_them(tmp_path):
    os.mkdir(tmp_path / "ADIR")
    write_samples(tmp_path, b"OK", range(100))
    write_samples(tmp_path, b"SHORT", range(5))
    write_samples(tmp_path, b"ZERO", range(5))
    write_index(tmp_path, [(b"OK", 0, 1000, 10), (b"SHORT", 0, 1000, 10), (b"ZERO", 0, 10, 0),
                           (b"GONE", 0, 10, 1), (b"ADIR", 0, 10, 1), (b"a/b", 0, 10, 1)])
    done = run_folva(tmp_path, "--list")
    assert done.returncode == 0, done.stderr
    listed = {}
    for line in done.stdout.decode().splitlines()[1:]:
        fields = line.split()
        listed[int(fields[0])] = " ".join(fields[6:])
    states = {e.number: e.state for e in folva.Catalogue(tmp_path)}
    assert states == listed
    assert sorted(states.values()) == sorted(
        ["ok", "too short", "step 0", "missing", "unreadable", "not a file name"])


def test_the_stub_names_what_the_module_has():
    import ast
    stub_path = os.path.join(os.path.dirname(folva.__file__), "folva.pyi")
    with open(stub_path) as f:
        tree = ast.parse(f.read())
    stub = {node.name: {item.name for item in node.body
                        if isinstance(item, ast.FunctionDef) and
                        (not item.name.startswith("_") or item.name in ("__len__", "__iter__"))}
            for node in tree.body if isinstance(node, ast.ClassDef)}
    module = {name: {attr for attr in vars(getattr(folva, name))
                     if not attr.startswith("_") or attr in ("__len__", "__iter__")}
              for name in dir(folva)
              if isinstance(getattr(folva, name), type) and not name.startswith("_")}
    for name in ("Error", "FileError"):  # their members are Exception's and OSError's
        stub[name] = module[name] = set()
    # The enumeration's members are assignments in the stub.
    stub["State"] = {item.targets[0].id: item.value.value for item in
                     next(n for n in tree.body if getattr(n, "name", "") == "State").body
                     if isinstance(item, ast.Assign)}
    module["State"] = {m.name: m.value for m in folva.State}
    assert stub == module
    for name in stub:
        assert getattr(folva, name).__doc__, name


def member_doc(member, name):
    """A member's docstring as help() shows it, without the line of its
    signature that pybind11 writes before a function's own docstring."""
    doc = member.__doc__ or ""
    if doc.startswith(name + "("):
        doc = doc.partition("\n\n")[2]
    return inspect.cleandoc(doc) if doc.strip() else None


def test_the_stub_carries_the_module_docstrings():
    import ast
    stub_path = os.path.join(os.path.dirname(folva.__file__), "folva.pyi")
    with open(stub_path) as f:
        tree = ast.parse(f.read())
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
    defined = set(classes) | {node.name for node in tree.body if isinstance(node, ast.FunctionDef)}
    assert defined == {name for name in dir(folva) if not name.startswith("_")}
    assert ast.get_docstring(tree) == inspect.cleandoc(folva.__doc__)
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            assert ast.get_docstring(node) == member_doc(getattr(folva, node.name), node.name)
    for name, node in classes.items():
        cls = getattr(folva, name)
        assert ast.get_docstring(node) == inspect.cleandoc(cls.__doc__), name
        for item in node.body:
            if isinstance(item, ast.FunctionDef):
                member = vars(cls)[item.name]
                assert ast.get_docstring(item) == member_doc(member, item.name), f"{name}.{item.name}"
