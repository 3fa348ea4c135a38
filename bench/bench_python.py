#!/usr/bin/env python3
"""Figures of the Python package, run by hand (no assertions):

  PYTHONPATH=build/python python3 bench/bench_python.py --programs build/bin

1. quvexa.check_many on gencorpus's mix of 1,000,000 numbers, against
   python-stdnum's stdnum.cn.ric.is_valid (python3-stdnum) on the same
   values;
2. check_many against pandas.read_csv(..., dtype=str) reading the same
   numbers from a CSV file;
3. quvexa.dask.check on a local cluster of 1 and 2 worker processes
   against quvexa-check on the concatenated list.
"""

from __future__ import annotations

import argparse
import os
import random
import subprocess
import tempfile
import time
from pathlib import Path

import dask.dataframe as dd
import distributed
import pandas as pd

import quvexa
import quvexa.dask

TODAY = "2025-06-30"


def best_of(runs: int, work) -> float:
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def make_corpus(programs: Path, rows: int, path: Path) -> None:
    with open(path, "wb") as out:
        subprocess.run([programs / "gencorpus", f"--rows={rows}", f"--today={TODAY}"], stdout=out, check=True)


def split(source: Path, directory: Path, files: int, seed: int) -> tuple[list[Path], Path]:
    """The corpus in files parts, later parts listing 2% of earlier persons
    again; and the concatenated list."""
    numbers = pd.read_csv(source, dtype=str, keep_default_na=False)["身份证号码"].tolist()
    chance = random.Random(seed)
    size = len(numbers) // files
    parts = [numbers[i * size : (i + 1) * size] for i in range(files)]
    for i in range(1, files):
        earlier = [n for part in parts[:i] for n in part if len(n) == 18]
        for number in chance.sample(earlier, len(parts[i]) // 50):
            parts[i].insert(chance.randrange(len(parts[i]) + 1), number)
    paths = []
    for i, part in enumerate(parts):
        paths.append(directory / f"part{i}.csv")
        pd.DataFrame({"身份证号码": part}).to_csv(paths[-1], index=False)
    whole = directory / "whole.csv"
    pd.DataFrame({"身份证号码": [n for part in parts for n in part]}).to_csv(whole, index=False)
    return paths, whole


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--programs", type=Path, required=True, help="directory of gencorpus and quvexa-check")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--stdnum-rows", type=int, default=100_000,
                        help="values python-stdnum checks (its time is scaled to --rows)")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="quvexa-bench-") as scratch:
        directory = Path(scratch)
        source = directory / "corpus.csv"
        make_corpus(args.programs, args.rows, source)
        numbers = pd.read_csv(source, dtype=str)["身份证号码"]
        print(f"{len(numbers):,} values of gencorpus's mix; libquvexa {quvexa.library_version()}; "
              f"{os.cpu_count()} cores; best of {args.runs}")

        many = best_of(args.runs, lambda: quvexa.check_many(numbers, today=TODAY))
        print(f"check_many                          {many:8.3f} s  {len(numbers) / many:12,.0f} values/s")
        no_dup = best_of(args.runs, lambda: quvexa.check_many(numbers, today=TODAY, duplicates=False))
        print(f"check_many, duplicates=False        {no_dup:8.3f} s")
        read = best_of(args.runs, lambda: pd.read_csv(source, dtype=str))
        print(f"pandas.read_csv(dtype=str)          {read:8.3f} s  check_many / read_csv = {many / read:.2f}")

        try:
            from stdnum.cn import ric
        except ImportError:
            print("python-stdnum: not installed (python3-stdnum)")
        else:
            sample = numbers.fillna("").tolist()[: args.stdnum_rows]
            stdnum = best_of(1, lambda: [ric.is_valid(v) for v in sample]) * len(numbers) / len(sample)
            print(f"stdnum.cn.ric.is_valid (scaled)     {stdnum:8.3f} s  check_many is {stdnum / many:,.0f}x faster")

        files, whole = split(source, directory, 8, seed=1)
        check = best_of(args.runs, lambda: subprocess.run(
            [args.programs / "quvexa-check", f"--today={TODAY}", "--format=csv", str(whole), "-o", os.devnull],
            check=True, capture_output=True))
        print(f"quvexa-check on the whole list      {check:8.3f} s  ({sum(1 for _ in open(whole)) - 1:,} rows)")
        for workers in (1, 2):
            with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                          dashboard_address=None) as cluster, distributed.Client(cluster):
                def run() -> None:
                    frame = dd.read_csv([str(f) for f in files], dtype=str)
                    quvexa.dask.check(frame, "身份证号码", today=TODAY)["duplicate_of"].count().compute()

                run()  # the workers import pandas and open the table once
                took = best_of(args.runs, run)
                print(f"quvexa.dask.check, {workers} worker(s)       {took:8.3f} s  (8 files, two passes)")


if __name__ == "__main__":
    main()
