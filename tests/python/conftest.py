"""What the Python package's tests share: the programs the package is held
against (quvexa-check, gencorpus) and quvexa-check's answers as rows."""

from __future__ import annotations

import csv
import io
import os
import subprocess
from pathlib import Path

import pytest

# The day the corpora assume (gencorpus --today's default); every check in
# the tests is made on it.
TODAY = "2025-06-30"


def program(variable: str) -> str:
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set (CTest sets it)")
    return path


@pytest.fixture(scope="session")
def quvexa_check() -> str:
    return program("QUVEXA_CHECK_PROGRAM")


@pytest.fixture(scope="session")
def gencorpus() -> str:
    return program("QUVEXA_GENCORPUS_PROGRAM")


def corpus(gencorpus: str, rows: int, seed: int) -> list[str]:
    """gencorpus's numbers (every verdict among them), in order."""
    out = subprocess.run(
        [gencorpus, f"--rows={rows}", f"--seed={seed}", f"--today={TODAY}"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    return [row[1] for row in list(csv.reader(io.StringIO(out)))[1:]]


def write_list(path: Path, values: list[str], heading: str = "身份证号码") -> Path:
    """values as a CSV list under a one-line header, each value quoted so
    that it is read as written."""
    with open(path, "w", encoding="utf-8", newline="") as file:
        writer = csv.writer(file, quoting=csv.QUOTE_ALL, lineterminator="\n")
        writer.writerow([heading])
        writer.writerows([v] for v in values)
    return path


def checked_rows(quvexa_check: str, source: Path, *options: str) -> tuple[list[str], list[list[str]]]:
    """quvexa-check's output for source: the appended column names and,
    for each row, the appended fields."""
    out = subprocess.run(
        [quvexa_check, f"--today={TODAY}", "--format=csv", *options, str(source)],
        check=True,
        capture_output=True,
    ).stdout.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(out)))
    width = len(rows[0])
    appended = 12
    return rows[0][width - appended :], [row[width - appended : width] for row in rows[1:]]


def as_written(frame) -> tuple[list[str], list[list[str]]]:
    """check_many's DataFrame as quvexa-check writes its columns: the
    names, and each row's fields as text ("" for none)."""
    names = list(frame.columns[:12])
    columns = []
    for name in names:
        column = frame[name]
        if column.dtype.kind == "M":
            text = column.dt.strftime("%Y-%m-%d")
        else:
            text = column.astype(object).where(column.notna(), None).map(lambda v: "" if v is None else str(v))
        columns.append(text.fillna("").tolist())
    return names, [list(row) for row in zip(*columns)]
