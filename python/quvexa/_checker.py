"""The region table checks read: the library's built-in national table, or
a database file (sfzq6.mdb) given by path or by its bytes."""

from __future__ import annotations

import functools
import hashlib
import os
import tempfile
import threading

import numpy as np
import pandas as pd

from . import _quvexa


class Checker:
    """An open region table.

    Checker() uses the national table built into libquvexa; Checker(path)
    reads an Access database with a table ``city`` (as sfzq6.mdb). Every
    function of the package takes ``checker=`` and uses the built-in table
    without it. A Checker may be shared between threads.
    """

    def __init__(self, database: str | os.PathLike[str] | None = None) -> None:
        path = None if database is None else os.fspath(database)
        self._native = _quvexa.Checker(path)
        self._names_lock = threading.Lock()
        self._names: np.ndarray | None = None

    @classmethod
    def from_bytes(cls, data: bytes) -> Checker:
        """A checker on a database given as its bytes (as shipped to Dask
        workers, which may not have the file). The bytes are written to a
        private temporary file once per process and content."""
        digest = hashlib.sha256(data).hexdigest()
        with _from_bytes_lock:
            checker = _from_bytes.get(digest)
            if checker is None:
                checker = _from_bytes[digest] = _open_bytes(data)
            return checker

    @property
    def database(self) -> str | None:
        """The database file read, or None for the built-in table."""
        return self._native.database or None

    def names(self) -> np.ndarray:
        """Every region name, at its name id (id 0 is "")."""
        with self._names_lock:
            if self._names is None:
                self._names = np.array(self._native.names(), dtype=object)
            return self._names

    @functools.cached_property
    def all_region_categories(self) -> pd.Index:
        """Every name but "": the categories of a region column when all
        the parts of a frame must share them."""
        return pd.Index(self.names()[1:], dtype=object)

    def __repr__(self) -> str:
        return f"Checker({self.database!r})" if self.database else "Checker()"


_default_lock = threading.Lock()
_default: Checker | None = None


def default_checker() -> Checker:
    """The checker on the built-in table, opened on first use."""
    global _default
    with _default_lock:
        if _default is None:
            _default = Checker()
        return _default


_from_bytes_lock = threading.Lock()
_from_bytes: dict[str, Checker] = {}


def _open_bytes(data: bytes) -> Checker:
    # A checker holds the table in memory once open, so the file is only
    # needed while it opens.
    with tempfile.TemporaryDirectory(prefix="quvexa-") as directory:
        path = os.path.join(directory, "regions.mdb")
        with open(path, "wb") as file:
            file.write(data)
        checker = Checker(path)
    return checker
