"""quvexa.check_many: a column of values checked in one batch, as a pandas
DataFrame with quvexa-check's columns."""

from __future__ import annotations

from typing import Any, Iterable, Union

import numpy as np
import pandas as pd

from ._checker import Checker, default_checker
from ._columns import FIELDS, columns
from ._dates import DateLike, yyyymmdd
from ._enums import Language, Verdict
from ._words import doc_type_words, language, sex_words, verdict_words

Values = Union[pd.Series, np.ndarray, pd.Index, "pd.api.extensions.ExtensionArray", Iterable[Any]]

# Objects standing for a blank besides None and NaN.
_MISSING = (pd.NA, pd.NaT)

# The kinds and sizes of numpy arrays the extension reads directly.
_DIRECT = {("O", 8), ("i", 8), ("i", 4), ("u", 8), ("u", 4), ("f", 8), ("f", 4)}


def as_array(values: Values) -> tuple[np.ndarray, pd.Index | None]:
    """values as a contiguous one-dimensional array the extension reads,
    and the index a Series had."""
    if isinstance(values, pd.DataFrame):
        raise TypeError("check_many takes one column: pass frame[column]")
    if isinstance(values, (str, bytes)):
        raise TypeError("check_many takes a column of values; quvexa.check takes one")
    index = None
    if isinstance(values, pd.Series):
        index = values.index
    if isinstance(values, (pd.Series, pd.Index, pd.api.extensions.ExtensionArray)):
        if isinstance(values.dtype, np.dtype):
            array = values.to_numpy()
        else:
            # Nullable integers, strings, categoricals: their own NA as None.
            array = values.to_numpy(dtype=object, na_value=None)
    elif isinstance(values, np.ndarray):
        array = values
    else:
        items = values if isinstance(values, (list, tuple)) else list(values)
        array = np.empty(len(items), dtype=object)
        array[:] = items
    if array.ndim != 1:
        raise ValueError(f"the values must be one-dimensional, not of shape {array.shape}")
    kind, size = array.dtype.kind, array.dtype.itemsize
    if kind in "iu" and (kind, size) not in _DIRECT:
        array = array.astype(np.int64)
    elif kind == "f" and (kind, size) not in _DIRECT:
        array = array.astype(np.float64)
    elif kind not in "iufUSO":
        array = array.astype(object)
    return np.ascontiguousarray(array), index


def _nullable(values: np.ndarray) -> pd.arrays.IntegerArray:
    return pd.arrays.IntegerArray(values, values < 0)


def _categorical(codes: np.ndarray, categories: pd.Index | tuple[str, ...]) -> pd.Categorical:
    return pd.Categorical.from_codes(codes, categories=categories)


def check_arrays(
    values: Values,
    *,
    lang: str | Language = "zh",
    today: DateLike = None,
    age_on: DateLike = None,
    duplicates: bool = True,
    checker: Checker | None = None,
    threads: int = 0,
    all_region_names: bool = False,
) -> tuple[dict[str, Any], pd.Index | None]:
    """The extension's arrays for values (see check_many)."""
    array, index = as_array(values)
    checker = checker or default_checker()
    arrays = checker._native.check_values(
        array,
        _MISSING,
        int(language(lang)),
        yyyymmdd(today, "today"),
        yyyymmdd(age_on, "age_on"),
        bool(duplicates),
        int(threads),
        bool(all_region_names),
    )
    return arrays, index


def frame(
    arrays: dict[str, Any],
    index: pd.Index | None,
    lang: Language,
    checker: Checker,
    *,
    all_region_names: bool = False,
    first_line: int = 2,
) -> pd.DataFrame:
    """The DataFrame of the extension's arrays. duplicate_of holds
    positions; the 重复 text names the line a list with a one-line header
    has them on (position + first_line)."""
    names = checker.names()

    def region(field: str) -> pd.Categorical:
        if all_region_names:
            categories = checker.all_region_categories
        else:
            categories = pd.Index(names[arrays[f"{field}_names"]], dtype=object)
        return _categorical(arrays[field], categories)

    count = len(arrays["verdict"])
    duplicate_of = arrays["duplicate_of"]
    heading = columns(lang)
    repeats = np.full(count, None, dtype=object)
    for position in np.flatnonzero(duplicate_of >= 0):
        repeats[position] = heading.duplicate_text(int(duplicate_of[position]) + first_line)
    data = {
        "number": arrays["number"],
        "verdict": _categorical(arrays["verdict"], verdict_words(lang)),
        "province": region("province"),
        "city": region("city"),
        "county": region("county"),
        "birth_date": arrays["birth_date"].view("M8[ns]"),
        "sex": _categorical(arrays["sex"], sex_words(lang)[1:3]),
        "notes": arrays["notes"],
        "document_type": _categorical(arrays["doc_type"], doc_type_words(lang)),
        "duplicate": repeats,
        "cross_check": np.full(count, None, dtype=object),
        "age": _nullable(arrays["age"]),
    }
    index = index if index is not None else pd.RangeIndex(count)
    named = [(name, data[field]) for name, field in zip(heading.names, FIELDS)]
    named.append(("duplicate_of", _nullable(duplicate_of)))
    # Joined column by column: a DataFrame made from a dict merges the
    # object columns into one block, touching every str of a million rows.
    result = pd.concat(
        [pd.Series(values, index=index, name=name, copy=False) for name, values in named], axis=1, copy=False
    )
    result.attrs["repeated_persons"] = int(arrays["repeated_persons"])
    result.attrs["duplicate_rows"] = int(arrays["duplicate_rows"])
    return result


def check_many(
    values: Values,
    *,
    lang: str = "zh",
    today: DateLike = None,
    age_on: DateLike = None,
    duplicates: bool = True,
    checker: Checker | None = None,
    threads: int = 0,
) -> pd.DataFrame:
    """Checks a column of values on the library's worker threads.

    values: a list, numpy array or pandas Series; None, NaN, pandas' NA
    and NaT are blanks. Numbers are read as the text a spreadsheet shows
    of them, as quvexa-check reads a workbook's number cells: an integer
    (Python int, int64) is its digits, so a 15-digit one is an old number
    and an 18-digit int64 (which holds every 18-digit number whole) is
    checked digit for digit; a float of 18 digits has lost its last ones
    (a float holds 15 to 17) and is checked as "1.10105194912310E+17",
    the verdict SPREADSHEET_DAMAGED (被表格软件改为数字); a whole float
    below 1e17 is its digits.

    Returns a DataFrame with the columns quvexa-check appends, named as it
    names them in lang ("zh" or "en"), in its order, then duplicate_of:
    the position of the value's first occurrence (<NA> for none). The
    重复 column names that occurrence's line in a list with a one-line
    header (position + 2), as quvexa-check says of such a list. verdict,
    document type, sex and the region columns are categoricals, the birth
    date datetime64[ns] (NaT for none), the age Int64 (completed years on
    age_on). A Series' index is kept. attrs holds repeated_persons and
    duplicate_rows.

    duplicates=False skips looking for persons listed twice (less memory
    for very long lists). threads: worker threads, 0 for one per core.
    """
    lang_id = language(lang)
    checker = checker or default_checker()
    arrays, index = check_arrays(
        values,
        lang=lang_id,
        today=today,
        age_on=age_on,
        duplicates=duplicates,
        checker=checker,
        threads=threads,
    )
    return frame(arrays, index, lang_id, checker)


def valid(values: Values, *, today: DateLike = None, checker: Checker | None = None) -> np.ndarray:
    """Whether each value is a valid number (15-digit ones upgraded), as a
    boolean array."""
    arrays, _ = check_arrays(values, today=today, duplicates=False, checker=checker)
    return arrays["verdict"] <= int(Verdict.VALID_UPGRADED)
