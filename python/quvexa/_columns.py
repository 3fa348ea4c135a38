"""The names of the columns quvexa-check appends, and the text of its
重复 column, in the library's words."""

from __future__ import annotations

import functools
from typing import NamedTuple

from . import _quvexa
from ._enums import Language
from ._errors import InternalError

# The appended columns, in quvexa-check's order.
FIELDS = (
    "number",
    "verdict",
    "province",
    "city",
    "county",
    "birth_date",
    "sex",
    "notes",
    "document_type",
    "duplicate",
    "cross_check",
    "age",
)


class Columns(NamedTuple):
    names: tuple[str, ...]  # one for each of FIELDS
    lang: Language

    def duplicate_text(self, line: int) -> str:
        return _quvexa.duplicate_text(line, int(self.lang))


@functools.lru_cache(maxsize=None)
def columns(lang: Language) -> Columns:
    names = tuple(_quvexa.column_headers(int(lang)))
    if len(names) != len(FIELDS):
        raise InternalError(f"the library has {len(names)} columns, not {len(FIELDS)}")
    return Columns(names, lang)
