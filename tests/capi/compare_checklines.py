#!/usr/bin/env python3
"""checklines (a C program on libquvexa) against quvexa-check on the same
texts: every appended column of every row, in Chinese and in English.

compare_checklines.py CHECKLINES QUVEXA_CHECK GENCORPUS FIXTURE WORKDIR
"""
import csv
import io
import os
import subprocess
import sys

checklines, quvexa_check, gencorpus, fixture, workdir = sys.argv[1:6]
os.makedirs(workdir, exist_ok=True)
today = "2025-06-30"

# The hand-made texts (documents, notes, spreadsheet forms) and a corpus.
with open(fixture, encoding="utf-8") as f:
    texts = f.read().split("\n")[:-1]
corpus = subprocess.run([gencorpus, "--rows=3000", "--seed=7", "--plain", "--today=" + today],
                        check=True, capture_output=True, text=True).stdout.split("\n")[:-1]
texts += corpus + corpus[:200]  # repeats, the 15- and 18-character forms among them
plain = os.path.join(workdir, "texts.txt")
with open(plain, "w", encoding="utf-8", newline="\n") as f:
    f.write("".join(t + "\n" for t in texts))

failures = 0
for lang in ("zh", "en"):
    listed = os.path.join(workdir, "list-%s.csv" % lang)
    with open(listed, "w", encoding="utf-8", newline="\n") as f:
        f.write(("身份证号码" if lang == "zh" else "id") + "\n")
        f.write("".join(t + "\n" for t in texts))
    checked = os.path.join(workdir, "checked-%s.csv" % lang)
    subprocess.run([quvexa_check, "--column=1", "--header-row=1", "--today=" + today, "--lang=" + lang,
                    listed, "-o", checked], check=True, capture_output=True)
    with open(checked, encoding="utf-8-sig", newline="") as f:
        want = list(csv.reader(f))
    args = [checklines, "--today=" + today.replace("-", ""), plain] + (["--en"] if lang == "en" else [])
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    lines = out.split("\n")
    summary = [l for l in lines if l.startswith("#")]
    got = list(csv.reader(io.StringIO("\n".join(l for l in lines if l and not l.startswith("#")))))
    if len(got) != len(want):
        print("%s: %d rows from checklines, %d from quvexa-check" % (lang, len(got), len(want)))
        failures += 1
        continue
    for i, (g, w) in enumerate(zip(got, want)):
        # quvexa-check writes the row's own field first; checklines the text.
        if g[1:] != w[1:]:
            failures += 1
            if failures <= 20:
                print("%s line %d (%r):\n  checklines   %r\n  quvexa-check %r" % (lang, i + 1, texts[i - 1] if i else "", g[1:], w[1:]))
    print(lang, "rows", len(got) - 1, summary[0] if summary else "")

sys.exit(1 if failures else 0)
