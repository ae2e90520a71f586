# Type stub of the compiled module folva: a catalogue of measurement scans
# (INDEX and its data files) read into numpy arrays.
import os
from typing import Iterator, Tuple, Union

import numpy as np
import numpy.typing as npt
import pandas

class Error(Exception):
    """A failure of the folva module; str() of it is the folva program's own message."""

class FileError(Error, OSError):
    """A failure whose cause is a file: filename set, errno where the system gave one."""

class Entry:
    """One entry of a catalogue, with its data file's state when the catalogue was read."""

    @property
    def number(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def name_bytes(self) -> bytes: ...
    @property
    def start(self) -> float: ...
    @property
    def end(self) -> float: ...
    @property
    def step(self) -> float: ...
    @property
    def start_thousandths(self) -> int: ...
    @property
    def end_thousandths(self) -> int: ...
    @property
    def step_thousandths(self) -> int: ...
    @property
    def points(self) -> int: ...
    @property
    def state(self) -> str: ...
    def read(self) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
        """(x, y): exact abscissas (start + k*step) and intensities s*s/256."""
    def samples(self) -> npt.NDArray[np.uint16]:
        """The stored samples s."""
    def sigma(self) -> npt.NDArray[np.float64]:
        """The counting errors s/16."""
    def to_frame(self) -> pandas.DataFrame:
        """A DataFrame with the columns abscissa, intensity and sigma."""

class Catalogue:
    """The file INDEX in a directory, read once, and its entries."""

    def __init__(self, path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]] = ".") -> None: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Entry]: ...
    def entry(self, number: int) -> Entry:
        """The entry by its number, from 1 to len(self)."""
    @property
    def path(self) -> str: ...
