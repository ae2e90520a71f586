# Type stub of the compiled module folva. Its docstrings are the module's
# (python/docstrings.h), which the module's tests check them against.
"""A catalogue of measurement scans (the file INDEX and the data files it names) read
into numpy arrays in memory, with the checks and messages of the folva program.

    cat = folva.Catalogue('path/to/scans')
    x, y = cat.entry(3).read()
"""
import os
from typing import Iterator, Tuple, Union

import numpy as np
import numpy.typing as npt
import pandas

class Error(Exception):
    """A failure of the folva module; str() of it is the folva program's own message."""

class FileError(Error, OSError):
    """A failure whose cause is a file (INDEX or a data file): a folva.Error and an
    OSError, with filename set, and errno where the system gave an error code."""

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
    def state(self) -> str:
        """'ok', 'missing', 'too short', 'step 0', 'not a file name' or 'unreadable', as
        folva --list says, when the catalogue was read."""
    def read(self) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
        """read() -> (x, y): float64 arrays of the points' abscissas, x[k] =
        (start_thousandths + k*step_thousandths) / 1000 computed exactly, and
        intensities y = s*s/256 (exact, not rounded) of the stored samples s.
        The data file is checked as a conversion checks it (a regular file, long
        enough) and read again on each call; failures raise folva.Error."""
    def samples(self) -> npt.NDArray[np.uint16]:
        """samples() -> uint16 array of the points' samples, as stored."""
    def sigma(self) -> npt.NDArray[np.float64]:
        """sigma() -> float64 array of the counting errors s/16 (the square root of
        the intensity), exact."""
    def to_frame(self) -> pandas.DataFrame:
        """to_frame() -> pandas.DataFrame with the columns abscissa, intensity and sigma.
        Raises ImportError when pandas cannot be imported."""

class Catalogue:
    """Catalogue(path='.'): the catalogue file INDEX in the directory path,
    read once, and its entries, each with its data file's state. A
    failure to read INDEX raises folva.FileError."""

    def __init__(self, path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]] = ".") -> None: ...
    def __len__(self) -> int:
        """The number of entries."""
    def __iter__(self) -> Iterator[Entry]:
        """The entries in order, from number 1."""
    def entry(self, number: int) -> Entry:
        """entry(number) -> Entry: the entry by its number, from 1 to len(catalogue), as listed."""
    @property
    def path(self) -> str:
        """The directory whose INDEX was read."""
