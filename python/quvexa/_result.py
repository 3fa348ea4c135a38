"""quvexa.check: one text, one typed result."""

from __future__ import annotations

import datetime
from dataclasses import dataclass, field
from typing import Any

from ._checker import Checker, default_checker
from ._dates import DateLike, to_date, yyyymmdd
from ._enums import DocumentType, Language, NoteCode, Sex, Verdict
from ._words import doc_type_words, language, sex_words, verdict_words


@dataclass(frozen=True)
class Note:
    """One item of the notes; the fields its code uses are set."""

    code: NoteCode
    character: str = ""  # CHECK_SHOULD_BE
    count: int = 0  # SPREADSHEET_LEFT: the digits lost
    nationality: str = ""  # ISO 3166-1 alpha-3
    province: int = 0
    region: int = 0
    date: datetime.date | None = None
    text: str = ""


@dataclass(frozen=True)
class Result:
    """What a text is, as quvexa-check writes it in its columns.

    verdict, document_type and sex are IntEnums; verdict_word,
    document_type_word and sex_word are their words in the language of the
    check, and notes the notes column's text. Region names and codes are
    "" and 0 where the number gives none; birth_date is None then.
    """

    text: str
    verdict: Verdict
    verdict_word: str
    valid: bool
    number: str
    province: str
    city: str
    county: str
    province_code: int
    city_code: int
    county_code: int
    birth_date: datetime.date | None
    sex: Sex
    sex_word: str
    document_type: DocumentType
    document_type_word: str
    notes: str
    note_items: tuple[Note, ...]
    _age: int | None = field(repr=False)
    _lang: Language = field(repr=False)
    _today: int = field(repr=False)
    _checker: Checker = field(repr=False, compare=False)

    def age(self, on: DateLike = None) -> int | None:
        """Completed years (周岁) on the day on (default: the age_on of the
        check, today without it), counted by the library; None when the
        text gives no birth date."""
        if on is None:
            return self._age
        again = self._checker._native.check(self.text, int(self._lang), self._today, yyyymmdd(on, "on"))
        return again["age"] if again["age"] >= 0 else None


def _note(item: dict[str, Any]) -> Note:
    return Note(
        code=NoteCode(item["code"]),
        character=item["character"],
        count=item["count"],
        nationality=item["nationality"],
        province=item["province"],
        region=item["region"],
        date=to_date(item["date"]),
        text=item["text"],
    )


def check(
    text: str,
    *,
    lang: str = "zh",
    today: DateLike = None,
    age_on: DateLike = None,
    checker: Checker | None = None,
) -> Result:
    """Checks one identity number (or a document found in its place).

    >>> r = quvexa.check("11010519491231002X", today="2025-06-30")
    >>> r.valid, r.province, r.birth_date, r.sex_word
    (True, '北京市', datetime.date(1949, 12, 31), '女')

    lang is "zh" (default) or "en" for the words; today is the day birth
    dates are judged against and age_on the day ages are counted on (dates,
    "YYYY-MM-DD" or yyyymmdd ints; default: today).
    """
    if not isinstance(text, str):
        raise TypeError(f"text must be a str, not {type(text).__name__}; check_many takes numbers")
    lang_id = language(lang)
    checker = checker or default_checker()
    day = yyyymmdd(today, "today")
    raw = checker._native.check(text, int(lang_id), day, yyyymmdd(age_on, "age_on"))
    verdict = Verdict(raw["verdict"])
    doc_type = DocumentType(raw["doc_type"])
    sex = Sex(raw["sex"])
    return Result(
        text=text,
        verdict=verdict,
        verdict_word=verdict_words(lang_id)[verdict],
        valid=raw["valid"],
        number=raw["number"],
        province=raw["province"],
        city=raw["city"],
        county=raw["county"],
        province_code=raw["province_code"],
        city_code=raw["city_code"],
        county_code=raw["county_code"],
        birth_date=to_date(raw["birth_date"]),
        sex=sex,
        sex_word=sex_words(lang_id)[sex],
        document_type=doc_type,
        document_type_word=doc_type_words(lang_id)[doc_type],
        notes=raw["notes"],
        note_items=tuple(_note(item) for item in raw["note_items"]),
        _age=raw["age"] if raw["age"] >= 0 else None,
        _lang=lang_id,
        _today=day,
        _checker=checker,
    )
