#!/usr/bin/env python3
"""cnid_check's columns, exported by COPY, against quvexa-check's for the
same file: every row, every column quvexa-check appends but the duplicate
and cross-check ones, which a single text has not.

compare_with_check.py TEXTS CHECKED_CSV EXPORTED_CSV
"""
import csv
import sys

texts_file, checked_file, exported_file = sys.argv[1:4]
with open(texts_file, encoding="utf-8", newline="") as f:
    texts = f.read().split("\n")[:-1]
with open(checked_file, encoding="utf-8-sig", newline="") as f:
    want = list(csv.reader(f))
with open(exported_file, encoding="utf-8", newline="") as f:
    got = list(csv.reader(f))

if not (len(texts) == len(want) == len(got)):
    print("rows: %d texts, %d from quvexa-check, %d from the server" % (len(texts), len(want), len(got)))
    sys.exit(1)
# quvexa-check: text, number, verdict, province, city, county, birth date,
# sex, notes, type, duplicate, cross-check, age. The export: n, text, then
# the same up to the type, then the age.
failures = 0
for i, (text, w, g) in enumerate(zip(texts, want, got)):
    expected = [text] + w[1:10] + [w[12]]
    if g[1:] != expected or g[0] != str(i + 1):
        failures += 1
        if failures <= 10:
            print("row %d %r:\n  server       %r\n  quvexa-check %r" % (i + 1, text, g, expected))
print("%d rows compared, %d differ" % (len(got), failures))
sys.exit(1 if failures else 0)
