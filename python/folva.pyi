# Type stub of the compiled module folva. Its docstrings are the module's
# (python/docstrings.h), which the module's tests check them against.
"""A catalogue of measurement scans (the file INDEX and the data files it names) read
into numpy arrays in memory, with the checks and messages of the folva program.

    cat = folva.Catalogue('path/to/scans')
    x, y = cat.entry(3).read()
"""
import enum
import os
from typing import Dict, Iterable, Iterator, Literal, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt
import pandas
import xarray

__version__: str

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class Error(Exception):
    """A failure of the folva module; str() of it is the folva program's own sentence,
    without the word 'Error: ' that begins it on a terminal."""

class FileError(Error, OSError):
    """A failure whose cause is a file (INDEX or a data file): a folva.Error and an
    OSError, with filename set, and errno where the system gave an error code."""

class State(str, enum.Enum):
    """The state of an entry's data file, as folva --list words it; each member is
    a str equal to its word, State.OK == 'ok', State.TOO_SHORT == 'too short',
    and str() and repr() show the word as a str's do."""

    OK = "ok"
    MISSING = "missing"
    TOO_SHORT = "too short"
    STEP_ZERO = "step 0"
    NOT_A_FILE_NAME = "not a file name"
    UNREADABLE = "unreadable"

class Entry:
    """One entry of a catalogue: its data file's name, its range as stored, and
    the state of its data file (the words of folva --list) when the catalogue
    was read. Entries come from a Catalogue; they cannot be made directly."""

    @property
    def number(self) -> int:
        """The entry's number in the catalogue, from 1."""
    @property
    def name(self) -> str:
        r"""The data file's name as folva --list shows it: every byte outside printable
        ASCII, and the backslash, written as \xHH."""
    @property
    def name_bytes(self) -> bytes:
        """The data file's name, the bytes as stored."""
    @property
    def start(self) -> float:
        """The first abscissa (start_thousandths / 1000)."""
    @property
    def end(self) -> float:
        """The end of the range, itself not a point (end_thousandths / 1000)."""
    @property
    def step(self) -> float:
        """The distance between points (step_thousandths / 1000)."""
    @property
    def start_thousandths(self) -> int:
        """The first abscissa in thousandths, exactly as stored."""
    @property
    def end_thousandths(self) -> int:
        """The end of the range in thousandths, exactly as stored."""
    @property
    def step_thousandths(self) -> int:
        """The step in thousandths, exactly as stored."""
    @property
    def points(self) -> int:
        """The number of points: the k with start + k*step below the end, counted exactly
        in thousandths (0 for a step of 0)."""
    @property
    def state(self) -> State:
        """The data file's state when the catalogue was read, a folva.State: equal to
        'ok', 'missing', 'too short', 'step 0', 'not a file name' or 'unreadable', as
        folva --list says."""
    @property
    def catalogue(self) -> str:
        """The directory of the entry's catalogue."""
    def read(self) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
        """read() -> (x, y): float64 arrays of the points' abscissas, x[k] =
        (start_thousandths + k*step_thousandths) / 1000 computed exactly, and
        intensities y = s*s/256 (exact, not rounded) of the stored samples s.
        The data file is checked as a conversion checks it (a regular file, long
        enough) and read again on each call; failures raise folva.Error."""
    def samples(self) -> npt.NDArray[np.uint16]:
        """samples() -> uint16 array of the points' samples, as stored."""
    def sigma(self) -> npt.NDArray[np.float64]:
        """sigma() -> float64 array of the counting errors, exact: the xye table's sigma
        column, computed by the one function that writes it."""
    def to_frame(self) -> pandas.DataFrame:
        """to_frame() -> pandas.DataFrame with the columns abscissa, intensity and sigma,
        and in its attrs the entry, name, start, end, step (exact decimals, as
        text), start_thousandths, end_thousandths, step_thousandths, points,
        catalogue and folva_version. Raises ImportError when pandas cannot be imported."""
    def to_xarray(self) -> xarray.Dataset:
        """to_xarray() -> xarray.Dataset of intensity and sigma over the coordinate
        abscissa, with the attrs of to_frame(). Raises ImportError when xarray
        cannot be imported."""

class Catalogue:
    """Catalogue(path='.'): the catalogue file INDEX in the directory path,
    read once, and its entries, each with its data file's state. A
    failure to read INDEX raises folva.FileError."""

    def __init__(self, path: _Path = ".") -> None: ...
    def __len__(self) -> int:
        """The number of entries."""
    def __iter__(self) -> Iterator[Entry]:
        """The entries in order, from number 1."""
    def entry(self, number: int) -> Entry:
        """entry(number) -> Entry: the entry by its number, from 1 to len(catalogue), as listed."""
    @property
    def path(self) -> str:
        """The directory whose INDEX was read."""
    def to_frame(self, entries: Optional[Iterable[int]] = None,
                 errors: Literal["raise", "skip"] = "raise") -> pandas.DataFrame:
        """to_frame(entries=None, errors='raise') -> pandas.DataFrame in long form: the
        columns entry (categorical, the entry numbers), abscissa, intensity and
        sigma, of every entry or of the numbers in entries, in that order, read in
        one pass into the frame's arrays. Its attrs hold each field of
        Entry.to_frame()'s attrs as a list in the entries' order, and catalogue and
        folva_version. errors='raise' raises the first entry's failure;
        errors='skip' leaves failing entries out and lists them in
        attrs['failed'] as (number, sentence)."""
    def to_xarray(self, entries: Optional[Iterable[int]] = None,
                  errors: Literal["raise", "skip"] = "raise"
                  ) -> Union[xarray.Dataset, Dict[int, xarray.Dataset]]:
        """to_xarray(entries=None, errors='raise') -> xarray.Dataset along entry and
        abscissa when every entry read has the same abscissas, otherwise a dict of
        one Entry.to_xarray() dataset per entry number (empty when none is read).
        The entries, errors and attrs are those of to_frame()."""

def walk(root: Union[_Path, Sequence[_Path]], shard: Optional[Tuple[int, int]] = None,
         errors: Literal["raise", "yield"] = "raise") -> Iterator[Union[Catalogue, FileError]]:
    """walk(root, shard=None, errors='raise') -> iterator of Catalogue: the catalogues
    under root (a path, or a list of them) in the order of folva --tree, by the
    program's own walk (every directory holding a regular file INDEX, paths in
    bytewise order, no symbolic link followed, no directory entered twice).
    shard=(k, n) keeps the catalogues of folva --shard k/n. A directory that
    cannot be read, or an INDEX that cannot, raises folva.FileError with the
    program's sentence after the directory (errors='raise'), or is yielded as
    that FileError in its place (errors='yield'); the walk goes on past it."""
