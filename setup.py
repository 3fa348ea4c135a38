"""Builds the extension of the Python package quvexa with the project's
CMake, for pip install (pyproject.toml has the package's metadata).

Only what the package needs is built: libquvexa (with the engine it
wraps) and the extension, in a build directory of its own; the library is
copied beside the extension, which finds it there.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        cmake = shutil.which("cmake")
        if cmake is None:
            sys.exit("building quvexa needs cmake")
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            cmake,
            "-S", str(SOURCE),
            "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQUVEXA_BUILD_TESTS=OFF",
            "-DQUVEXA_BUILD_WINDOW=OFF",
            "-DQUVEXA_BUILD_PYTHON=ON",
            "-DQUVEXA_PYTHON_BUNDLE_LIBRARY=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = str(os.cpu_count() or 1)
        subprocess.run([cmake, "--build", str(build), "--target", "quvexa_python", "--parallel", jobs], check=True)

        stage = build / "python" / "quvexa"
        package = Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        for built in stage.iterdir():
            if built.name.startswith(("_quvexa.", "libquvexa.so")) or built.name == "_install.py":
                shutil.copy2(built, package / built.name)


setup(
    ext_modules=[Extension("quvexa._quvexa", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # The project's own CMake build lives in build/; pip's goes beside it,
    # and so does the metadata setuptools writes.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
