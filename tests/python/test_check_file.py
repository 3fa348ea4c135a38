"""quvexa.check_file: the same output and counts as quvexa-check, the
library's failures as exceptions, progress and cancelling."""

from __future__ import annotations

import subprocess
import sys
import textwrap

import pytest

import quvexa
from conftest import TODAY, corpus, write_list


@pytest.fixture(scope="module")
def roster(gencorpus, tmp_path_factory):
    numbers = corpus(gencorpus, 3000, seed=5)
    return write_list(tmp_path_factory.mktemp("file") / "roster.csv", numbers + numbers[:40])


@pytest.mark.parametrize(
    "options, arguments",
    [
        ({}, []),
        ({"lang": "en", "only_problems": True}, ["--lang=en", "--only-problems"]),
        ({"duplicates": False, "column": 1, "age_on": "2000-01-01"}, ["--no-duplicates", "--column=1", "--age-on=2000-01-01"]),
        ({"output_encoding": "gb18030", "jobs": 1}, ["--output-encoding=gb18030", "-j", "1"]),
    ],
)
def test_output_equals_quvexa_check(roster, quvexa_check, tmp_path, options, arguments):
    ours, theirs = tmp_path / "ours.csv", tmp_path / "theirs.csv"
    quvexa.check_file(roster, ours, today=TODAY, **options)
    subprocess.run([quvexa_check, f"--today={TODAY}", *arguments, str(roster), "-o", str(theirs)],
                   check=True, capture_output=True)
    assert ours.read_bytes() == theirs.read_bytes()


def test_summary_equals_quvexa_check(roster, quvexa_check):
    summary = quvexa.check_file(roster, today=TODAY)
    printed = subprocess.run([quvexa_check, f"--today={TODAY}", "--lang=en", "--summary", str(roster)],
                             check=True, capture_output=True, text=True).stdout
    counts = [int(line.split("\t")[1]) for line in printed.splitlines()]
    verdicts = [summary["verdicts"][v] for v in quvexa.Verdict]
    doc_types = [summary["doc_types"][d] for d in quvexa.DocumentType]
    ours = [summary["rows"], summary["total_rows"], *verdicts, *doc_types, summary["duplicate_rows"],
            summary["repeated_persons"], summary["cross_mismatches"], summary["unreadable_values"]]
    assert ours == counts
    assert summary["repeated_persons"] > 0
    assert (summary["sheet"], summary["column"], summary["heading"], summary["header_row"]) == ("", 0, "身份证号码", 1)


@pytest.mark.parametrize(
    "options, error, named",
    [
        ({"column": "no such column"}, quvexa.OptionError, "no such column"),
        ({"input_encoding": "ebcdic"}, quvexa.OptionError, "ebcdic"),
        ({"format": "ods"}, ValueError, "ods"),
    ],
)
def test_option_errors(roster, tmp_path, options, error, named):
    with pytest.raises(error, match=named):
        quvexa.check_file(roster, tmp_path / "out.csv", **options)
    assert not (tmp_path / "out.csv").exists()


def test_input_and_output_errors(roster, tmp_path):
    missing = tmp_path / "missing.csv"
    with pytest.raises(quvexa.InputError, match="missing.csv"):
        quvexa.check_file(missing, tmp_path / "out.csv")
    with pytest.raises(quvexa.OutputError):
        quvexa.check_file(roster, tmp_path / "no" / "such" / "dir.csv")
    empty = tmp_path / "words.csv"
    empty.write_text("名字,年龄\n张三,3\n李四,4\n", encoding="utf-8")
    with pytest.raises(quvexa.NoColumnError):
        quvexa.check_file(empty, tmp_path / "out.csv")


def test_progress_reports_and_cancels(roster, tmp_path):
    reports = []
    summary = quvexa.check_file(roster, tmp_path / "out.csv", progress=reports.append)
    assert reports and reports[-1]["rows"] == summary["rows"]
    assert reports[-1]["bytes_done"] == reports[-1]["bytes_total"] == roster.stat().st_size
    assert [r["bytes_done"] for r in reports] == sorted(r["bytes_done"] for r in reports)

    with pytest.raises(quvexa.CancelledError):
        quvexa.check_file(roster, tmp_path / "cancelled.csv", progress=lambda report: True)
    assert not (tmp_path / "cancelled.csv").exists()

    def failing(report):
        raise LookupError("from the callback")

    with pytest.raises(LookupError, match="from the callback"):
        quvexa.check_file(roster, tmp_path / "failed.csv", progress=failing)
    assert not (tmp_path / "failed.csv").exists()


def test_ctrl_c_cancels(gencorpus, tmp_path):
    """SIGINT while the library reads (the GIL released, no callback of the
    caller's) stops the run: KeyboardInterrupt, no output. The list takes
    the library many times the 50 ms the signal waits."""
    big = tmp_path / "big.csv"
    with open(big, "wb") as out:
        subprocess.run([gencorpus, "--rows=3000000"], stdout=out, check=True)
    script = textwrap.dedent(
        f"""
        import os, signal, threading, quvexa
        threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)).start()
        try:
            quvexa.check_file({str(big)!r}, {str(tmp_path / "out.csv")!r})
        except KeyboardInterrupt:
            print("interrupted")
        """
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.stdout.strip() == "interrupted", done.stderr
    assert not (tmp_path / "out.csv").exists()
