"""The words of verdicts, document types, sexes and notes, from libquvexa."""

from __future__ import annotations

import functools

from . import _quvexa
from ._enums import DocumentType, Language, NoteCode, Sex, Verdict

_LANGUAGES = {"zh": Language.CHINESE, "en": Language.ENGLISH}


def language(lang: str | Language) -> Language:
    """"zh" or "en" (or a Language) as the library's language."""
    if isinstance(lang, Language):
        return lang
    try:
        return _LANGUAGES[lang]
    except (KeyError, TypeError):
        raise ValueError(f'lang must be "zh" or "en", not {lang!r}') from None


@functools.lru_cache(maxsize=None)
def verdict_words(lang: Language) -> tuple[str, ...]:
    return tuple(_quvexa.verdict_words(int(lang)))


@functools.lru_cache(maxsize=None)
def doc_type_words(lang: Language) -> tuple[str, ...]:
    return tuple(_quvexa.doc_type_words(int(lang)))


@functools.lru_cache(maxsize=None)
def sex_words(lang: Language) -> tuple[str, ...]:
    return tuple(_quvexa.sex_words(int(lang)))


@functools.lru_cache(maxsize=None)
def note_words(lang: Language) -> tuple[str, ...]:
    return tuple(_quvexa.note_words(int(lang)))


def word(value: Verdict | DocumentType | Sex | NoteCode, lang: str | Language = "zh") -> str:
    """The library's word for an enum value: word(Verdict.BAD_CHECK, "en")."""
    table = {
        Verdict: verdict_words,
        DocumentType: doc_type_words,
        Sex: sex_words,
        NoteCode: note_words,
    }[type(value)]
    return table(language(lang))[int(value)]
