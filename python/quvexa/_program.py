"""Where the quvexa-check program is, for python -m quvexa."""

from __future__ import annotations

import os
import shutil

PROGRAM = "quvexa-check" + (".exe" if os.name == "nt" else "")


def find_program() -> str | None:
    """QUVEXA_CHECK from the environment, else the program beside the
    library's build or installation (the Debian package's private
    directory), else quvexa-check on the PATH."""
    override = os.environ.get("QUVEXA_CHECK")
    if override:
        return override
    try:
        from ._install import PROGRAM_DIR
    except ImportError:
        PROGRAM_DIR = None
    if PROGRAM_DIR:
        candidate = os.path.join(PROGRAM_DIR, PROGRAM)
        if os.access(candidate, os.X_OK):
            return candidate
    return shutil.which(PROGRAM)
