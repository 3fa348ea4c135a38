#!/usr/bin/env python3
"""Writes the province-level codes and names from the region data.

Reads data/regions.csv (header code,name) and writes a C++ header with the
rows whose code ends in 0000: the provinces, autonomous regions,
municipalities and special administrative regions of GB/T 2260. The 2023
foreign permanent resident card names its issuing office by the first two
digits of one of them.

usage: write_province_table.py REGIONS_CSV OUTPUT
"""

import csv
import sys


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    rows = []
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        if next(reader, None) != ["code", "name"]:
            raise SystemExit(f"{sys.argv[1]}:1: header is not code,name")
        for line, row in enumerate(reader, start=2):
            if len(row) != 2 or len(row[0]) != 6 or not row[0].isdigit():
                raise SystemExit(f"{sys.argv[1]}:{line}: not a six-digit code and a name")
            if row[0].endswith("0000"):
                if '"' in row[1] or "\\" in row[1]:
                    raise SystemExit(f"{sys.argv[1]}:{line}: quote or backslash in a name")
                rows.append((int(row[0][:2]), row[1]))
    if not rows:
        raise SystemExit(f"{sys.argv[1]}: no province-level code")

    lines = [
        "// Written by identity/write_province_table.py from data/regions.csv. Do not edit.",
        "#pragma once",
        "",
        '#include "identity/provinces.h"',
        "",
        "namespace identity::provincetable {",
        "",
        "// Sorted by code.",
        "inline constexpr Province kRows[] = {",
    ]
    lines += [f'    {{{code}, "{name}"}},' for code, name in sorted(rows)]
    lines += ["};", "", "} // namespace identity::provincetable", ""]
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
