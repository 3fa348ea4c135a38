#!/usr/bin/env bash
# Installs from Debian's packages whatever building, running and testing
# Quvexa needs and is not on the machine yet. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  mdbtools mdbtools-dev libglib2.0-dev
  # Workbooks in and out (workbook): .xlsx, .xls (freexl, and libgsf for the
  # compound file's records freexl leaves out), web pages saved as workbooks
  # (libxml2's HTML parser); and the programs that make the workbook tests'
  # fixtures: Debian's python3 with openpyxl, LibreOffice.
  libzip-dev libexpat1-dev libfreexl-dev libgsf-1-dev libxml2-dev libxlsxwriter-dev
  python3 python3-openpyxl libreoffice-calc-nogui
  libbenchmark-dev clang libclang-rt-dev
  # the format check (scripts/check-format.sh)
  clang-format
  fonts-noto-cjk
  # the nationality table of the foreign permanent resident cards, written at
  # build time from ISO 3166-1 and its zh_CN names (identity/write_nationality_table.py)
  iso-codes python3
  xvfb xauth
  # the status line read over AT-SPI (tests/window/run_atspi.sh)
  at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0
  # The Debian package and its checks.
  dpkg-dev help2man lintian desktop-file-utils appstream
  # The Windows build (scripts/windows/): mingw-w64, the tools that build the
  # dependencies from Debian's source packages, Wine to test it and NSIS to
  # make its installer.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  ninja-build autoconf automake libtool
  wine wine64 nsis locales
  # The Python package on libquvexa (python/): pybind11, pandas, its tests
  # with pytest and Dask's distributed scheduler, pip's build from the source
  # tree, and python-stdnum, the yardstick of bench/bench_python.py.
  python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest python3-dask python3-distributed
  python3-setuptools python3-stdnum
  # The PostgreSQL extension (postgres/), built with PGXS and tested on a
  # server of its own.
  postgresql-15 postgresql-server-dev-15
)
# The independent reader the writer tests use runs on Node.js; a machine may
# already carry a Node.js with its own npm, which Debian's npm conflicts with.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
