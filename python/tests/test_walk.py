"""folva.walk against the program's own --tree: the same catalogues in the
same order, the same shards, links not followed, and failures told with
the program's sentences."""
import os

import pytest

import folva
from conftest import run_folva, write_index, write_samples


@pytest.fixture
def tree(tmp_path):
    """A tree under tmp_path/r: catalogues at r, r/a, r/a-b (sorting between
    r/a and r/a/x), r/a/x and sixteen under r/many; r/c/broken's INDEX is
    cut short, r/d/INDEX is a directory, r/z a link to r/a."""
    root = tmp_path / "r"
    places = ["", "a", "a/x", "a-b"] + ["many/%02d" % n for n in range(16)]
    for place in places:
        directory = root / place
        directory.mkdir(parents=True, exist_ok=True)
        write_samples(directory, b"S", range(10))
        write_index(directory, [(b"S", 0, 10, 1)])
    (root / "c" / "broken").mkdir(parents=True)
    (root / "c" / "broken" / "INDEX").write_bytes(b"\x03\x00" + bytes(130))
    (root / "d" / "INDEX").mkdir(parents=True)
    os.symlink("a", root / "z")
    return tmp_path


def program_tree(directory, *arguments):
    """The catalogues that --list --tree lists, in order, and its failures'
    lines without the word that begins them."""
    done = run_folva(directory, "--list", "--tree", *arguments)
    listed = [line[:-1] for line in done.stdout.decode().splitlines() if line.endswith(":")]
    failures = [line.removeprefix("Error: ") for line in done.stderr.decode().splitlines()]
    return listed, failures


def python_tree(roots, **options):
    catalogues, failures = [], []
    for found in folva.walk(roots, errors="yield", **options):
        if isinstance(found, folva.Catalogue):
            catalogues.append(found.path)
        else:
            assert isinstance(found, folva.FileError)
            failures.append(str(found))
    return catalogues, failures


def test_the_walk_is_the_programs(tree, monkeypatch):
    monkeypatch.chdir(tree)
    listed, failures = program_tree(tree, "r", "nowhere")
    assert listed[:4] == ["r", "r/a", "r/a-b", "r/a/x"] and "r/z" not in listed
    assert len(listed) == 20
    assert failures == ["r/c/broken: The file 'INDEX' ends before record 1",
                        "nowhere: Could not read the directory: No such file or directory"]
    assert python_tree(["r", "nowhere"]) == (listed, failures)
    catalogue = next(iter(folva.walk("r")))
    assert len(catalogue) == 1 and catalogue.entry(1).read()[1][9] == 9 * 9 / 256


def test_the_shards_are_the_programs(tree, monkeypatch):
    monkeypatch.chdir(tree)
    whole, _ = python_tree("r")
    union = []
    for k in (1, 2, 3):
        listed, _ = program_tree(tree, "r", "--shard=%d/3" % k)
        mine, _ = python_tree("r", shard=(k, 3))
        assert mine == listed, k
        union += mine
    assert sorted(union) == sorted(whole) and len(union) == len(whole)
    for shard in ((0, 3), (4, 3), (1, 0), (1,), "1/3"):
        with pytest.raises((ValueError, TypeError)):
            folva.walk("r", shard=shard)
    with pytest.raises(ValueError):
        folva.walk("r", errors="skip")


def test_a_failure_is_raised_and_the_walk_goes_on(tree, monkeypatch):
    monkeypatch.chdir(tree)
    walk = folva.walk("r")
    seen = []
    while True:
        try:
            seen.append(next(walk).path)
        except folva.FileError as e:
            assert str(e) == "r/c/broken: The file 'INDEX' ends before record 1"
            assert e.filename == os.path.join("r", "c", "broken", "INDEX")
            seen.append("failed")
        except StopIteration:
            break
    assert seen == python_tree("r")[0][:4] + ["failed"] + python_tree("r")[0][4:]
    with pytest.raises(folva.FileError) as caught:
        list(folva.walk(tree / "nowhere"))
    assert caught.value.errno == 2 and caught.value.filename == str(tree / "nowhere")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every directory")
def test_an_unreadable_directory(tree, monkeypatch):
    monkeypatch.chdir(tree)
    os.chmod(tree / "r" / "many", 0)
    try:
        listed, failures = program_tree(tree, "r")
        assert python_tree("r") == (listed, failures)
        assert "r/many: Could not read the directory: Permission denied" in failures
    finally:
        os.chmod(tree / "r" / "many", 0o755)
