#!/usr/bin/env bash
# Cross-builds Quvexa for 64-bit Windows 10/11 with mingw-w64 and packs it:
# a portable folder and .zip, and an installer made with NSIS.
#
#   scripts/windows/build-windows.sh [--core]
#
# --core builds with a Qt of QtCore alone: the list engine, quvexa-check.exe,
# regiondb.exe, the .xls helper and their tests, but not the window and no
# packages (the Windows stage of CI). The dependencies come from Debian's
# source packages, built once into QUVEXA_CACHE (default ~/.cache/quvexa)
# and reused while their versions and flags stay the same.
#
# Out: build-windows/ (the CMake build; build-windows-core/ with --core),
# build-windows/Quvexa/ (the portable folder),
# build-windows/Quvexa-VERSION-windows-x64.zip and
# build-windows/Quvexa-VERSION-setup.exe.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
core=0
[ "${1:-}" = "--core" ] && core=1
core_suffix=""
[ "$core" = 1 ] && core_suffix=-core

cache="${QUVEXA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quvexa}/windows"
qt_parts=qt-full
[ "$core" = 1 ] && qt_parts=qt-core
prefixes="$(scripts/windows/build-deps.sh "$cache" "$qt_parts")"
qt_prefix="${prefixes%%;*}"
libs_prefix="${prefixes##*;}"
build="${QUVEXA_WINDOWS_BUILD:-$root/build-windows${core_suffix}}"
gcc_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
mingw_dlls=/usr/x86_64-w64-mingw32/lib

# New dependency prefixes: CMake's cached findings (pkg-config's paths) are
# of the old ones, so it starts afresh.
mkdir -p "$build"
if [ "$(cat "$build/.prefixes" 2>/dev/null)" != "$prefixes" ]; then
  rm -f "$build/CMakeCache.txt"
  echo "$prefixes" >"$build/.prefixes"
fi

window=ON
[ "$core" = 1 ] && window=OFF
export QUVEXA_WINDOWS_PREFIX="$qt_prefix;$libs_prefix"
export PKG_CONFIG_LIBDIR="$libs_prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$qt_prefix;$libs_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DPKG_CONFIG_ARGN=--static \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh;$qt_prefix/bin:$gcc_dlls:$mingw_dlls" \
  -DQUVEXA_BUILD_WINDOW="$window" -DQUVEXA_BUILD_TESTS=ON -DQUVEXA_WERROR="${QUVEXA_WERROR:-OFF}" \
  -DQUVEXA_WINDOWS_RUNTIME_DLLS="$gcc_dlls/libstdc++-6.dll;$gcc_dlls/libgcc_s_seh-1.dll;$mingw_dlls/libwinpthread-1.dll" \
  -DQUVEXA_QT_PREFIX="$qt_prefix" -DQUVEXA_WINDOWS_SOURCES="$cache/src" >"$build/configure.log" 2>&1 \
  || { tail -40 "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)"

[ "$core" = 1 ] && exit 0
# The portable folder, then the zip and the installer made of it.
rm -rf "$build/Quvexa"
cmake --install "$build" --prefix "$build/Quvexa" --strip >/dev/null
# The DLLs as shipped carry no debugging symbols (the mingw runtime's do).
find "$build/Quvexa" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
cmake --build "$build" --target quvexa_windows_packages
