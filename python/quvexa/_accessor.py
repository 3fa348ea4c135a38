"""The pandas accessor: series.cnid.check() and series.cnid.valid()."""

from __future__ import annotations

from typing import Any

import pandas as pd

from ._dates import DateLike
from ._many import check_many, valid


@pd.api.extensions.register_series_accessor("cnid")
class IdentityNumberAccessor:
    """Checks a Series of identity numbers:

    >>> df["身份证号码"].cnid.check()      # quvexa.check_many's DataFrame
    >>> df[df["身份证号码"].cnid.valid()]  # the rows with a valid number
    """

    def __init__(self, series: pd.Series) -> None:
        self._series = series

    def check(self, **options: Any) -> pd.DataFrame:
        """quvexa.check_many(series, **options), indexed as the Series."""
        return check_many(self._series, **options)

    def valid(self, *, today: DateLike = None) -> pd.Series:
        """True where the value is a valid number (a 15-digit one too)."""
        return pd.Series(valid(self._series, today=today), index=self._series.index, name=self._series.name)
