#!/usr/bin/python3
"""Adds to a seed directory an uncompressed copy of each .xlsx in it
(NAME-stored.xlsx), so the fuzzer's byte changes reach the XML itself
instead of a deflate stream. libzip checks the CRC only at a part's end, by
which time the reader has parsed the changed XML."""

import os
import sys
import zipfile

seeds = sys.argv[1]
for name in sorted(os.listdir(seeds)):
    if not name.endswith(".xlsx") or name.endswith("-stored.xlsx"):
        continue
    try:
        with zipfile.ZipFile(os.path.join(seeds, name)) as src:
            parts = [(info.filename, src.read(info.filename)) for info in src.infolist()]
    except (zipfile.BadZipFile, OSError):
        continue  # the damaged fixtures stay as they are
    with zipfile.ZipFile(os.path.join(seeds, name[:-5] + "-stored.xlsx"), "w", zipfile.ZIP_STORED) as dst:
        for filename, data in parts:
            dst.writestr(filename, data)
