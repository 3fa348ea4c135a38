"""quvexa: checks mainland Chinese citizen identity numbers (GB 11643) and
the documents found in their place, with libquvexa, as quvexa-check does.

    >>> import quvexa
    >>> quvexa.check("11010519491231002X").province
    '北京市'
    >>> quvexa.check_many(df["身份证号码"])        # a DataFrame of results
    >>> df["身份证号码"].cnid.valid()              # a boolean Series
    >>> quvexa.check_file("名单.xlsx", "名单-核验.xlsx")

quvexa.dask checks Dask DataFrames, with persons listed twice found across
partitions.
"""

from __future__ import annotations

from . import _accessor  # noqa: F401  (registers Series.cnid)
from ._checker import Checker
from ._enums import DocumentType, Language, NoteCode, Sex, Verdict
from ._errors import (
    ArgumentError,
    CancelledError,
    DatabaseError,
    InputError,
    InternalError,
    NoColumnError,
    OptionError,
    OutOfMemoryError,
    OutputError,
    QuvexaError,
)
from ._files import check_file
from ._many import check_many
from ._quvexa import version as _library_version
from ._result import Note, Result, check
from ._words import word

__version__ = "1.0.0"


def library_version() -> str:
    """The version of the libquvexa loaded."""
    return _library_version()


__all__ = [
    "ArgumentError",
    "CancelledError",
    "Checker",
    "DatabaseError",
    "DocumentType",
    "InputError",
    "InternalError",
    "Language",
    "NoColumnError",
    "Note",
    "NoteCode",
    "OptionError",
    "OutOfMemoryError",
    "OutputError",
    "QuvexaError",
    "Result",
    "Sex",
    "Verdict",
    "check",
    "check_file",
    "check_many",
    "library_version",
    "word",
]
