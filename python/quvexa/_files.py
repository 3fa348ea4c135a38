"""quvexa.check_file: a whole list (CSV, .xlsx, .xls) checked as
quvexa-check checks it."""

from __future__ import annotations

import os
from typing import Any, Callable, Optional, Union

from ._checker import Checker, default_checker
from ._dates import DateLike, yyyymmdd
from ._enums import DocumentType, Verdict
from ._words import language

Progress = Callable[[dict[str, int]], Optional[bool]]
PathLike = Union[str, "os.PathLike[str]"]

_FORMATS = {None: 0, "csv": 1, "xlsx": 2}


def _choice(value: Any) -> str | None:
    """A column, sheet or header given by name or 1-based number, as the
    library's text."""
    if value is None:
        return None
    if isinstance(value, bool):
        raise TypeError("a column or sheet is a name or a 1-based number")
    return str(value)


def check_file(
    input: PathLike,
    output: PathLike | None = None,
    *,
    progress: Progress | None = None,
    checker: Checker | None = None,
    db: PathLike | None = None,
    lang: str = "zh",
    format: str | None = None,
    sheet: str | int | None = None,
    summary: bool = False,
    only_problems: bool = False,
    duplicates: bool = True,
    cross_check: bool = True,
    sex_column: str | int | None = None,
    birth_column: str | int | None = None,
    age_on: DateLike = None,
    column: str | int | None = None,
    header_row: int | None = None,
    encoding: str | None = None,
    input_encoding: str | None = None,
    output_encoding: str | None = None,
    jobs: int = 0,
    today: DateLike = None,
) -> dict[str, Any]:
    """Checks the list at input into output, as quvexa-check does.

    The options are quvexa-check's long options in snake_case
    (--no-duplicates is duplicates=False, --summary summary=True, --db db=,
    -j jobs=). With output None (or summary=True) only the counts are made.
    A failed run leaves output as it was.

    progress is called with a dict (bytes_done, bytes_total (-1 when not
    known), rows) every 50 ms or so; returning True cancels the run, which
    raises CancelledError. Ctrl-C cancels it too (KeyboardInterrupt).

    Returns the summary: rows, total_rows, verdicts and doc_types (dicts by
    Verdict and DocumentType), duplicate_rows, repeated_persons,
    cross_mismatches, unreadable_values, problem_rows, and what was read:
    sheet ("" for CSV), column (0-based), heading and header_row.
    """
    if format not in _FORMATS:
        raise ValueError(f'format must be "csv" or "xlsx", not {format!r}')
    if checker is not None and db is not None:
        raise ValueError("give checker or db, not both")
    if db is not None:
        checker = Checker(db)
    checker = checker or default_checker()
    summary_only = summary or output is None
    options = {
        "language": int(language(lang)),
        "format": _FORMATS[format],
        "threads": int(jobs),
        "today": yyyymmdd(today, "today"),
        "age_on": yyyymmdd(age_on, "age_on"),
        "summary_only": int(summary_only),
        "only_problems": int(only_problems),
        "duplicates": int(duplicates),
        "cross_check": int(cross_check),
        "column": _choice(column),
        "sheet": _choice(sheet),
        "header_row": int(header_row or 0),
        "sex_column": _choice(sex_column),
        "birth_column": _choice(birth_column),
        "input_encoding": input_encoding or encoding,
        "output_encoding": output_encoding or encoding,
    }
    result = checker._native.check_file(
        os.fspath(input),
        None if summary_only else os.fspath(output),
        options,
        progress,
    )
    result["verdicts"] = {Verdict(i): n for i, n in enumerate(result["verdicts"])}
    result["doc_types"] = {DocumentType(i): n for i, n in enumerate(result["doc_types"])}
    return result
