"""quvexa.check: one text's typed result, as check_many and quvexa-check
give it."""

from __future__ import annotations

import datetime

import pytest

import quvexa
from conftest import TODAY, as_written, corpus


@pytest.fixture(scope="module")
def texts(gencorpus) -> list[str]:
    return corpus(gencorpus, 120, seed=11) + ["110105491231002", " 11010519491231002x", "", "1.10105E+17"]


@pytest.mark.parametrize("lang", ["zh", "en"])
def test_result_agrees_with_check_many(texts, lang):
    """check_many's rows are quvexa-check's (test_check_many): each result
    must say what its row says."""
    names, rows = as_written(quvexa.check_many(texts, lang=lang, today=TODAY, duplicates=False))
    for text, row in zip(texts, rows):
        r = quvexa.check(text, lang=lang, today=TODAY)
        birth = r.birth_date.isoformat() if r.birth_date else ""
        age = "" if r.age() is None else str(r.age())
        assert [r.number, r.verdict_word, r.province, r.city, r.county, birth, r.sex_word, r.notes,
                r.document_type_word, "", "", age] == row, text
        assert r.valid == (r.verdict in (quvexa.Verdict.VALID, quvexa.Verdict.VALID_UPGRADED))
        assert r.verdict_word == quvexa.word(r.verdict, lang)
        assert bool(r.notes) == bool(r.note_items)
        if r.province:
            assert str(r.province_code).startswith(r.number[:2])


def test_note_items_carry_their_values():
    should_be = quvexa.check("110105194912310021").note_items
    assert [(n.code, n.character) for n in should_be] == [(quvexa.NoteCode.CHECK_SHOULD_BE, "X")]
    left = quvexa.check("1.10105E+17").note_items[0]
    assert left.code == quvexa.NoteCode.SPREADSHEET_LEFT and left.count == 12


def test_age_on_a_day():
    r = quvexa.check("11010519491231002X", today=TODAY, age_on="2000-06-30")
    assert r.age() == quvexa.check("11010519491231002X", age_on=datetime.date(2000, 6, 30)).age()
    ages = [r.age(on=day) for day in ("1959-12-30", "1960-01-01", 19700101)]
    assert ages == sorted(ages) and ages[1] - ages[0] == 1 and ages[2] - ages[1] == 10
    assert quvexa.check("abc").age(on="2020-01-01") is None


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: quvexa.check(110105491231002), TypeError),
        (lambda: quvexa.check("x", lang="fr"), ValueError),
        (lambda: quvexa.check("x", today="2025-02-30"), ValueError),
        (lambda: quvexa.Checker("/nonexistent/sfzq6.mdb"), quvexa.DatabaseError),
    ],
)
def test_errors(call, error):
    with pytest.raises(error) as raised:
        call()
    if isinstance(raised.value, quvexa.QuvexaError):
        assert "/nonexistent/sfzq6.mdb" in str(raised.value)


def test_enums_have_the_library_words():
    for enum in (quvexa.Verdict, quvexa.DocumentType, quvexa.NoteCode):
        for lang in ("zh", "en"):
            words = [quvexa.word(member, lang) for member in enum]
            assert all(words) and len(set(words)) == len(words), (enum, lang)
