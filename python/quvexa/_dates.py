"""The days a check is made on and ages are counted on, as yyyymmdd."""

from __future__ import annotations

import datetime
from typing import Union

import numpy as np

DateLike = Union[datetime.date, np.datetime64, str, int, None]


def yyyymmdd(day: DateLike, what: str) -> int:
    """day as the library's yyyymmdd; 0 (the machine's today) for None.

    Takes a datetime.date or datetime (pandas' Timestamp is one), a numpy
    datetime64, "YYYY-MM-DD" or an int yyyymmdd.
    """
    if day is None:
        return 0
    if isinstance(day, np.datetime64):
        day = day.astype("M8[D]").item()
    if isinstance(day, str):
        try:
            day = datetime.date.fromisoformat(day)
        except ValueError:
            raise ValueError(f"{what} must be a date as YYYY-MM-DD, not {day!r}") from None
    if isinstance(day, datetime.date):
        return day.year * 10000 + day.month * 100 + day.day
    if isinstance(day, (int, np.integer)) and not isinstance(day, bool):
        value = int(day)
        try:
            datetime.date(value // 10000, value // 100 % 100, value % 100)
        except ValueError:
            raise ValueError(f"{what} must be a date as yyyymmdd, not {value}") from None
        return value
    raise TypeError(f"{what} must be a date, not {type(day).__name__}")


def to_date(value: int) -> datetime.date | None:
    """The library's yyyymmdd as a date; None for 0."""
    if not value:
        return None
    return datetime.date(value // 10000, value // 100 % 100, value % 100)
