"""python -m quvexa: quvexa-check itself, with the same options, output,
messages and exit status, for it is the same program."""

from __future__ import annotations

import os
import subprocess
import sys

from ._program import find_program

# What a shell answers for a program it cannot find or run.
NOT_RUN = 127


def main(argv: list[str] | None = None) -> int:
    args = sys.argv[1:] if argv is None else argv
    program = find_program()
    if program is None:
        print("quvexa: quvexa-check not found: install the quvexa package or set QUVEXA_CHECK", file=sys.stderr)
        return NOT_RUN
    sys.stdout.flush()
    sys.stderr.flush()
    try:
        if os.name == "posix":
            # Replacing this process passes the terminal, signals and the
            # exit status through unchanged.
            os.execv(program, ["quvexa-check", *args])
        return subprocess.call([program, *args])
    except OSError as error:
        print(f"quvexa: cannot run {program}: {error.strerror}", file=sys.stderr)
        return NOT_RUN


if __name__ == "__main__":
    sys.exit(main())
