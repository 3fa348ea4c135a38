"""quvexa.dask.check: a column of a Dask DataFrame checked partition by
partition, with persons listed twice found across the partitions.

Each partition is checked by libquvexa in the worker that holds it. A
person's first row is the first in the whole frame's order, exactly as
quvexa-check finds it in the concatenated list, in two passes:

1. Every partition is checked and gives its length and the numbers (the
   18-character number the library gives a row; the 15- and 18-character
   forms of a person share it) of the rows that are the first of their
   person within the partition, with their positions.
2. The driver concatenates these in partition order and keeps, for each
   number, its first global position (np.unique over the numbers). A
   partition's first row of a person whose number came earlier in another
   partition is remapped to that earlier position, and so are the rows of
   the partition that repeat it. Each partition is checked again (checking
   is cheaper than keeping the results) and its duplicate_of and 重复 are
   filled with global positions.

Memory: the workers hold one partition at a time; the driver holds, per
distinct number, 18 bytes of number and 8 of position, about 26 MB for a
million persons (plus np.unique's sort, as much again), and each task of
the second pass carries only its partition's remapped rows.
Without duplicates=True there is a single pass and none of this.
"""

from __future__ import annotations

import datetime
import functools
import os
from typing import Any, Union

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

from ._checker import Checker, default_checker
from ._dates import DateLike, yyyymmdd
from ._many import check_arrays, frame
from ._words import language

Database = Union[str, "os.PathLike[str]", bytes, None]


@functools.lru_cache(maxsize=8)
def _checker_for_path(path: str) -> Checker:
    return Checker(path)


def _worker_checker(database: Database) -> Checker:
    """The checker of a worker process, opened once per process."""
    if database is None:
        return default_checker()
    if isinstance(database, bytes):
        return Checker.from_bytes(database)
    return _checker_for_path(os.fspath(database))


def _first_rows(part: pd.DataFrame, column: Any, options: dict[str, Any], database: Database) -> tuple[int, np.ndarray, np.ndarray]:
    """Pass 1: the partition's length, and the numbers and positions of its
    rows that are the first of their person in it."""
    arrays, _ = check_arrays(part[column], checker=_worker_checker(database), duplicates=True, **options)
    numbers = arrays["number"]
    first = np.flatnonzero(numbers.astype(bool) & (arrays["duplicate_of"] < 0))
    return len(part), numbers[first].astype("S18"), first


def _checked(
    part: pd.DataFrame,
    column: Any,
    options: dict[str, Any],
    database: Database,
    duplicates: bool,
    offset: int,
    remapped: np.ndarray,
    targets: np.ndarray,
    with_input: bool,
) -> pd.DataFrame:
    """Pass 2: the partition's checked columns, duplicate_of in positions
    of the whole frame."""
    checker = _worker_checker(database)
    arrays, _ = check_arrays(
        part[column], checker=checker, duplicates=duplicates, all_region_names=True, **options
    )
    local = arrays["duplicate_of"]
    first_of = np.arange(len(part), dtype=np.int64) + offset
    # A local first row of a person listed in an earlier partition.
    first_of[remapped] = targets
    repeats = local >= 0
    whole = np.full(len(part), -1, dtype=np.int64)
    whole[repeats] = first_of[local[repeats]]
    whole[remapped] = targets
    arrays["duplicate_of"] = whole
    result = frame(arrays, part.index, language(options["lang"]), checker, all_region_names=True)
    result.attrs.clear()
    if with_input:
        return pd.concat([part, result], axis=1)
    return result


def check(
    ddf: dd.DataFrame,
    column: Any,
    *,
    lang: str = "zh",
    today: DateLike = None,
    age_on: DateLike = None,
    duplicates: bool = True,
    database: Database = None,
    with_input: bool = False,
) -> dd.DataFrame:
    """Checks ddf[column] as quvexa.check_many checks a Series.

    Returns a Dask DataFrame with check_many's columns (after ddf's own
    with with_input=True), partitioned and indexed as ddf. duplicate_of
    is a position in the whole frame, and the 重复 text names that
    position's line in the concatenated list with a one-line header
    (position + 2), as quvexa-check writes it. Region columns have every
    name of the table as categories, so all partitions share them.

    today and age_on default to the day this is called, so that every
    partition is judged on the same day. database: None for the table
    built into libquvexa; a path, which must exist on every worker; or
    the database's bytes, sent to the workers once and opened there.

    With duplicates=True (default) the frame is read twice (see the
    module's description); computing the result starts the second pass,
    but this call already runs the first.
    """
    if column not in ddf.columns:
        raise KeyError(column)
    day = yyyymmdd(today, "today") or yyyymmdd(datetime.date.today(), "today")
    options = {
        "lang": language(lang),
        "today": day,
        "age_on": yyyymmdd(age_on, "age_on") or day,
    }
    # One copy of the database's bytes in the graph, not one per task.
    shipped = dask.delayed(database, pure=True) if isinstance(database, bytes) else database

    parts = ddf.to_delayed()
    count = len(parts)
    offsets = np.zeros(count, dtype=np.int64)
    remaps: list[tuple[np.ndarray, np.ndarray]] = [(np.empty(0, np.int64), np.empty(0, np.int64))] * count
    if duplicates:
        firsts = dask.compute(*[dask.delayed(_first_rows)(p, column, options, shipped) for p in parts])
        remaps, offsets = _global_firsts(firsts)

    meta_checker = _worker_checker(database) if not isinstance(database, bytes) else Checker.from_bytes(database)
    empty, _ = check_arrays(np.empty(0, dtype=object), checker=meta_checker, all_region_names=True, **options)
    meta = frame(empty, ddf._meta.index[:0], options["lang"], meta_checker, all_region_names=True)
    meta.attrs.clear()
    if with_input:
        meta = pd.concat([ddf._meta, meta], axis=1)

    checked = [
        dask.delayed(_checked)(p, column, options, shipped, duplicates, int(offsets[i]), remaps[i][0], remaps[i][1], with_input)
        for i, p in enumerate(parts)
    ]
    return dd.from_delayed(checked, meta=meta, divisions=ddf.divisions, verify_meta=False)


def _global_firsts(
    firsts: tuple[tuple[int, np.ndarray, np.ndarray], ...]
) -> tuple[list[tuple[np.ndarray, np.ndarray]], np.ndarray]:
    """For each partition, its rows whose person came first in an earlier
    partition (local positions) with that first global position; and the
    partitions' offsets."""
    lengths = np.array([length for length, _, _ in firsts], dtype=np.int64)
    offsets = np.concatenate([[0], np.cumsum(lengths)[:-1]]).astype(np.int64)
    keys = np.concatenate([numbers for _, numbers, _ in firsts]) if firsts else np.empty(0, "S18")
    positions = np.concatenate([offsets[i] + local for i, (_, _, local) in enumerate(firsts)]) if firsts else np.empty(0, np.int64)
    owner = np.repeat(np.arange(len(firsts)), [len(numbers) for _, numbers, _ in firsts])
    # Stable: the first index of each number is its earliest position.
    _, first_index, inverse = np.unique(keys, return_index=True, return_inverse=True)
    first_position = positions[first_index][inverse]
    later = np.flatnonzero(first_position != positions)
    # later is in position order, so each partition's entries are a run.
    bounds = np.searchsorted(owner[later], np.arange(len(firsts) + 1))
    remaps = []
    for i in range(len(firsts)):
        mine = later[bounds[i] : bounds[i + 1]]
        remaps.append(((positions[mine] - offsets[i]).astype(np.int64), first_position[mine].astype(np.int64)))
    return remaps, offsets
