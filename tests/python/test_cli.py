"""python -m quvexa is quvexa-check: the same output, messages and exit
status."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

from conftest import TODAY, corpus, write_list


@pytest.fixture(scope="module")
def roster(gencorpus, tmp_path_factory):
    numbers = corpus(gencorpus, 500, seed=9)
    return write_list(tmp_path_factory.mktemp("cli") / "roster.csv", numbers + numbers[:5])


def run(command, cwd):
    done = subprocess.run(command, capture_output=True, cwd=cwd, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


@pytest.mark.parametrize(
    "arguments",
    [
        [f"--today={TODAY}", "roster.csv"],
        [f"--today={TODAY}", "--summary", "--lang=en", "roster.csv"],
        [f"--today={TODAY}", "--only-problems", "roster.csv", "-o", "-"],
        ["--column=9", "roster.csv"],
        ["missing.csv"],
        ["--no-such-option"],
        ["--help"],
        ["--version"],
    ],
)
def test_same_as_quvexa_check(roster, quvexa_check, arguments):
    ours = run([sys.executable, "-m", "quvexa", *arguments], roster.parent)
    theirs = run([quvexa_check, *arguments], roster.parent)
    assert ours == theirs


@pytest.mark.parametrize("override", ["absent", None])
def test_program_not_found(roster, tmp_path, override):
    """Without the program: a message, and the shell's status for a
    command it cannot run."""
    environment = dict(os.environ, PATH=str(tmp_path))
    environment.pop("QUVEXA_CHECK", None)
    if override:
        environment["QUVEXA_CHECK"] = str(tmp_path / override)
    script = "import sys, quvexa._program as p; p.PROGRAM = 'absent-program'; import quvexa.__main__ as m; sys.exit(m.main())"
    done = subprocess.run([sys.executable, "-c", script, "roster.csv"], capture_output=True, text=True,
                          cwd=roster.parent, env=environment)
    assert done.returncode == 127
    assert done.stderr.startswith("quvexa: ") and len(done.stderr.splitlines()) == 1
