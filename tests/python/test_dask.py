"""quvexa.dask.check on a cluster of two worker processes: a list split
into several CSV files, persons repeated across them, held against
quvexa-check on the concatenated list."""

from __future__ import annotations

import random
import subprocess

import pytest

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

import quvexa.dask  # noqa: E402
from conftest import TODAY, checked_rows, corpus, write_list  # noqa: E402

# A million rows in all: about half a minute on two cores, the cluster's
# start included.
ROWS = 1_000_000
FILES = 4


def split_with_repeats(numbers: list[str], files: int, seed: int) -> list[list[str]]:
    """numbers in files parts, each part after the first also listing again
    some persons of earlier parts, as their text or 15-digit form."""
    chance = random.Random(seed)
    size = len(numbers) // files
    parts = [numbers[i * size : (i + 1) * size] for i in range(files)]
    for i in range(1, files):
        earlier = [n for part in parts[:i] for n in part if len(n) == 18 and n[:17].isdigit()]
        again = chance.sample(earlier, len(parts[i]) // 50)
        again = [n[:6] + n[8:17] if k % 3 == 0 else n for k, n in enumerate(again)]
        for number in again:
            parts[i].insert(chance.randrange(len(parts[i]) + 1), number)
    return parts


@pytest.fixture(scope="module")
def split_list(gencorpus, tmp_path_factory):
    directory = tmp_path_factory.mktemp("dask")
    parts = split_with_repeats(corpus(gencorpus, ROWS, seed=21), FILES, seed=21)
    files = [write_list(directory / f"part{i}.csv", part) for i, part in enumerate(parts)]
    whole = write_list(directory / "whole.csv", [n for part in parts for n in part])
    return files, whole


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as c:
        yield c


def test_duplicates_across_files_as_quvexa_check_finds_them(split_list, client, quvexa_check):
    files, whole = split_list
    frame = dd.read_csv([str(f) for f in files], dtype=str, keep_default_na=False, na_values=[""])
    assert frame.npartitions == FILES
    result = quvexa.dask.check(frame, "身份证号码", today=TODAY).compute()

    names, rows = checked_rows(quvexa_check, whole)
    assert list(result.columns[:12]) == names
    for field in (0, 1, 2, 5, 7, 9):  # number, verdict, province, birth date, notes, 重复
        ours = result.iloc[:, field]
        text = ours.dt.strftime("%Y-%m-%d") if ours.dtype.kind == "M" else ours.astype(object)
        assert text.where(ours.notna(), "").tolist() == [row[field] for row in rows], names[field]

    summary = subprocess.run([quvexa_check, f"--today={TODAY}", "--lang=en", "--summary", str(whole)],
                             check=True, capture_output=True, text=True).stdout
    counts = dict(line.split("\t") for line in summary.splitlines())
    first = result["duplicate_of"].dropna()
    assert len(first) == int(counts["duplicate-rows"]) > FILES
    assert first.nunique() == int(counts["persons-listed-twice-or-more"])


def test_partitions_share_categories(split_list, client):
    files, _ = split_list
    frame = dd.read_csv([str(f) for f in files[:2]], dtype=str)
    result = quvexa.dask.check(frame, "身份证号码", lang="en", duplicates=False, with_input=True)
    assert list(result.columns[:1]) == ["身份证号码"]
    assert result["province"].cat.known
    computed = result.compute()
    assert computed["duplicate_of"].isna().all()
    assert computed.index.equals(frame.compute().index)
