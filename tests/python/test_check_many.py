"""check_many and the Series accessor, held against quvexa-check on the
same values."""

from __future__ import annotations

import numpy as np
import pandas as pd
import pytest

import quvexa
from conftest import TODAY, as_written, checked_rows, corpus, write_list


@pytest.fixture(scope="module")
def values(gencorpus) -> list[str]:
    """A few hundred numbers of every verdict, with persons listed again:
    the same text, its 15-digit form, a lowercase x, blanks around it."""
    numbers = corpus(gencorpus, 400, seed=7)
    valid = [n for n in numbers if len(n) == 18 and n[:17].isdigit()]
    repeats = valid[:10] + [n[:6] + n[8:17] for n in valid[10:20]] + [f" {n} " for n in valid[20:25]]
    repeats += [n[:17] + "x" for n in valid if n.endswith("X")][:5]
    extras = ["", "   ", "１１０１０５１９４９１２３１００２Ｘ", '="11010519491231002X"', "110105********002X", "1.10105E+17"]
    return numbers + repeats + extras


@pytest.fixture(scope="module")
def expected(values, quvexa_check, tmp_path_factory):
    source = write_list(tmp_path_factory.mktemp("many") / "list.csv", values)
    return {lang: checked_rows(quvexa_check, source, f"--lang={lang}") for lang in ("zh", "en")}


@pytest.mark.parametrize("lang", ["zh", "en"])
@pytest.mark.parametrize("kind", ["list", "object array", "str array", "series"])
def test_columns_equal_quvexa_check(values, expected, lang, kind):
    given = {
        "list": values,
        "object array": np.array(values, dtype=object),
        "str array": np.array(values, dtype=str),
        # Labels repeated: the result is not aligned on them.
        "series": pd.Series(values, index=[f"r{i % 50}" for i in range(len(values))], name="id"),
    }[kind]
    result = quvexa.check_many(given, lang=lang, today=TODAY)
    assert as_written(result) == expected[lang]
    if kind == "series":
        assert result.index.equals(given.index)
    written_duplicates = [row[9] for row in expected[lang][1]]
    assert result["duplicate_of"].notna().tolist() == [bool(text) for text in written_duplicates]
    assert result.attrs["duplicate_rows"] == sum(bool(text) for text in written_duplicates)


def test_column_types(values):
    result = quvexa.check_many(values, today=TODAY)
    kinds = result.dtypes.map(str).tolist()
    assert kinds == [
        "object", "category", "category", "category", "category", "datetime64[ns]",
        "category", "object", "category", "object", "object", "Int64", "Int64",
    ]
    positions = result["duplicate_of"].dropna()
    assert (positions < positions.index).all()
    first = result.iloc[positions.to_numpy(dtype=np.int64)]
    assert first["18位号码"].tolist() == result.loc[positions.index, "18位号码"].tolist()


def test_blank_values():
    blanks = [None, np.nan, pd.NA, pd.NaT, "", " \t "]
    verdicts = quvexa.check_many(blanks)["核验结果"]
    assert set(verdicts) == {quvexa.word(quvexa.Verdict.BLANK)}
    nullable = pd.Series([110105491231002, None], dtype="Int64")
    strings = pd.Series(["110105491231002", None], dtype="string")
    for series in (nullable, strings):
        assert quvexa.check_many(series, lang="en")["verdict"].tolist() == ["valid-upgraded", "blank"]


def _digits_only(values: list[str]) -> list[str]:
    return [v for v in values if v.isdigit() and len(v) in (15, 18)]


def test_numbers_read_from_csv_as_integers(values, quvexa_check, tmp_path):
    """pandas reads a column of unquoted digits as int64, every digit
    kept: each is checked as the digits quvexa-check reads in the file."""
    digits = _digits_only(values)
    source = tmp_path / "digits.csv"
    source.write_text("身份证号码\n" + "\n".join(digits) + "\n", encoding="utf-8")
    column = pd.read_csv(source)["身份证号码"]
    assert column.dtype == np.int64
    result = quvexa.check_many(column, today=TODAY)
    assert as_written(result) == checked_rows(quvexa_check, source)


def test_numbers_as_a_spreadsheet_shows_them(values, quvexa_check, tmp_path):
    """A float holds 15 to 17 digits: an 18-digit one is what a
    spreadsheet left of the number, and is judged as quvexa-check judges
    the same number in a workbook's number cell (spreadsheet-damaged, the
    digits left in the notes); 15 digits are whole in both. The workbook
    holds what a spreadsheet keeps of a number: 15 significant digits."""
    openpyxl = pytest.importorskip("openpyxl")
    floats = pd.Series([float(f"{float(n):.14e}") for n in _digits_only(values)])
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.append(["身份证号码"])
    for number in floats:
        sheet.append([number])
    source = tmp_path / "numbers.xlsx"
    workbook.save(source)
    result = quvexa.check_many(floats, today=TODAY)
    assert as_written(result) == checked_rows(quvexa_check, source)
    long = floats >= 1e17
    assert long.any() and (~long).any()
    damaged = quvexa.word(quvexa.Verdict.SPREADSHEET_DAMAGED)
    assert (result.loc[long, "核验结果"] == damaged).all()


def test_blank_among_integers_makes_floats(values, tmp_path):
    """One empty cell makes pandas read the column as float64: the 18-digit
    numbers have lost digits then, and say so."""
    digits = [d for d in _digits_only(values) if len(d) == 18]
    source = tmp_path / "gap.csv"
    source.write_text("id\n" + "\n".join(digits) + "\n\"\"\n", encoding="utf-8")
    column = pd.read_csv(source, skip_blank_lines=False)["id"]
    assert column.dtype == np.float64
    verdicts = quvexa.check_many(column, lang="en")["verdict"]
    assert set(verdicts[:-1]) == {"spreadsheet-damaged"} and verdicts.iloc[-1] == "blank"


def test_accessor(values):
    frame = pd.DataFrame({"身份证号码": values}, index=[f"r{i}" for i in range(len(values))])
    checked = frame["身份证号码"].cnid.check(today=TODAY)
    pd.testing.assert_frame_equal(checked, quvexa.check_many(frame["身份证号码"], today=TODAY))
    valid = frame["身份证号码"].cnid.valid(today=TODAY)
    assert valid.dtype == bool and valid.index.equals(frame.index)
    words = {quvexa.word(quvexa.Verdict.VALID), quvexa.word(quvexa.Verdict.VALID_UPGRADED)}
    assert valid.tolist() == checked["核验结果"].isin(words).tolist()


def test_options(values, quvexa_check, tmp_path):
    source = write_list(tmp_path / "list.csv", values)
    without = quvexa.check_many(values, duplicates=False, age_on="1990-01-01", today=TODAY)
    assert as_written(without) == checked_rows(quvexa_check, source, "--no-duplicates", "--age-on=1990-01-01")
    assert without["duplicate_of"].isna().all()


@pytest.mark.parametrize(
    "given, options, error",
    [
        (["1"], {"lang": "fr"}, ValueError),
        (np.array([["1", "2"], ["3", "4"]]), {}, ValueError),
        (pd.DataFrame({"a": ["1"]}), {}, TypeError),
        ("11010519491231002X", {}, TypeError),
        (["1"], {"today": "30/06/2025"}, ValueError),
    ],
)
def test_refused_arguments(given, options, error):
    with pytest.raises(error):
        quvexa.check_many(given, **options)
