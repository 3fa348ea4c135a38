#!/usr/bin/python3
"""quvexa-check.exe and regiondb.exe under Wine against the Linux build.

Every input (the rosters and workbooks the Linux suite makes, and a
generated corpus) is copied into a folder whose names hold Chinese and
spaces, then checked by both builds with the same options. Standard output,
standard error (the file names aside), the exit code and the written file
must be the same: CSV byte for byte, a checked workbook cell for cell.

  compare_with_linux.py LINUX_BIN WINDOWS_BIN WINE_RUN DLL_FOLDERS WORK_DIR
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import threading
from pathlib import Path

import openpyxl

linux_bin, windows_bin, wine_run, dll_folders, work = sys.argv[1:6]
root = Path(__file__).resolve().parents[2]
python = "/usr/bin/python3"
work = Path(work)
shutil.rmtree(work, ignore_errors=True)
folder = work / "工具 查询" / "2026 名单"
folder.mkdir(parents=True)
today = "--today=2025-06-30"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def run_linux(program, args):
    return subprocess.run([os.path.join(linux_bin, program)] + args, capture_output=True, timeout=600)


def run_windows(program, args):
    return subprocess.run([wine_run, dll_folders, os.path.join(windows_bin, program + ".exe")] + args,
                          capture_output=True, timeout=600)


def sheets(path):
    book = openpyxl.load_workbook(path, read_only=True)
    return {ws.title: [tuple(c for c in row) for row in ws.iter_rows(values_only=True)] for ws in book.worksheets}


failures = []
checks = 0
lock = threading.Lock()


def fail(message):
    with lock:
        failures.append(message)


def compare(what, linux, windows, linux_paths=(), windows_paths=()):
    global checks
    with lock:
        checks += 1
    # A message names the file as each system spells its path.
    err_l = linux.stderr
    err_w = windows.stderr
    for lp, wp in zip(linux_paths, windows_paths):
        err_l = err_l.replace(str(lp).encode(), b"<file>")
        err_w = err_w.replace(wp.encode(), b"<file>")
    for name, a, b in (("exit code", linux.returncode, windows.returncode), ("standard output", linux.stdout,
                       windows.stdout), ("standard error", err_l, err_w)):
        if a != b:
            fail(f"{what}: {name} differs\n  linux:   {a!r:.600}\n  windows: {b!r:.600}")


# The inputs: the Linux suite's fixture makers, and a corpus.
made = work / "made"
for script in ("tests/check/make_rosters.py", "tests/check/make_roster_zoo.py", "tests/workbook/make_fixtures.py"):
    out = made / Path(script).stem
    out.mkdir(parents=True)
    subprocess.run([python, str(root / script), str(out)], check=True, capture_output=True, timeout=300)
corpus = made / "corpus.csv"
with open(corpus, "wb") as f:
    subprocess.run([os.path.join(linux_bin, "gencorpus"), "--rows=20000", "--seed=7", today], stdout=f,
                   check=True, timeout=300)

inputs = []
for i, source in enumerate(sorted(p for p in made.rglob("*") if p.is_file())):
    if source.suffix.lower() not in (".csv", ".xlsx", ".xls", ".htm", ".html", ".xml", ".txt"):
        continue
    target = folder / f"名单 {i:03d} {source.stem}{source.suffix}"
    shutil.copyfile(source, target)
    inputs.append(target)
if not inputs:
    sys.exit("no inputs were made")

option_sets = [[today], [today, "--summary"], [today, "--lang", "en"], [today, "--only-problems", "--no-duplicates"]]


def check_input(path):
    for options in option_sets:
        what = f"quvexa-check {' '.join(options)} {path.name}"
        compare(what, run_linux("quvexa-check", options + [str(path)]),
                run_windows("quvexa-check", options + [windows_path(path)]), [path], [windows_path(path)])
    # Written files: CSV byte for byte, a checked workbook by its cells.
    for suffix in (".csv", ".xlsx"):
        out_l = folder / f"结果 linux {path.stem}{suffix}"
        out_w = folder / f"结果 windows {path.stem}{suffix}"
        what = f"quvexa-check -o {suffix} {path.name}"
        compare(what, run_linux("quvexa-check", [today, "-o", str(out_l), str(path)]),
                run_windows("quvexa-check", [today, "-o", windows_path(out_w), windows_path(path)]),
                [path, out_l], [windows_path(path), windows_path(out_w)])
        if out_l.exists() != out_w.exists():
            fail(f"{what}: written by one build only")
        elif out_l.exists():
            same = out_l.read_bytes() == out_w.read_bytes() if suffix == ".csv" else sheets(out_l) == sheets(out_w)
            if not same:
                fail(f"{what}: the written files differ")


# Each input on its own; Wine runs several programs at once well enough.
with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
    list(pool.map(check_input, inputs))

# regiondb: the database each build writes, and what each reads back.
regions = root / "data" / "regions.csv"
db_l = folder / "地区 linux.mdb"
db_w = folder / "地区 windows.mdb"
compare("regiondb write", run_linux("regiondb", ["write", str(regions), str(db_l)]),
        run_windows("regiondb", ["write", windows_path(regions), windows_path(db_w)]))
checks += 1
if db_l.read_bytes() != db_w.read_bytes():
    fail("regiondb write: the databases differ")
compare("regiondb list", run_linux("regiondb", ["list", str(db_l)]), run_windows("regiondb", ["list", windows_path(db_l)]))
for number in ("110101199003077777", "44030419900101001X", "130102", "999999"):
    compare(f"regiondb lookup {number}", run_linux("regiondb", ["lookup", str(db_l), number]),
            run_windows("regiondb", ["lookup", windows_path(db_l), number]))

# The .xls helper ends with each run, a damaged or password-protected
# workbook too: no quvexa-xls-rows.exe is left running (Wine's processes are
# this system's processes).
checks += 1
left = subprocess.run(["pgrep", "-f", "quvexa-xls-rows"], capture_output=True, text=True).stdout.split()
if left:
    fail(f"the .xls helper: {len(left)} process(es) left behind")

for f in failures:
    print("FAIL:", f)
failed = len({f.split(":")[0] for f in failures})
print(f"compare_with_linux: {checks - failed} passed, {failed} failed")
sys.exit(1 if failures else 0)
