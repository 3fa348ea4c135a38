#!/usr/bin/env bash
# Builds Quvexa for Windows (build-windows.sh) and tests it under Wine:
#   1. the cross-built test suite, each test program run by Wine (CTest's
#      emulator), but for the tests that drive Linux programs themselves;
#   2. quvexa-check.exe and regiondb.exe against the Linux build, on the
#      Linux suite's rosters and workbooks and a corpus, in a folder whose
#      names hold Chinese and spaces (tests/windows/compare_with_linux.py);
#   3. with the full build: the installer, silent, into a Chinese-named
#      folder and out again (tests/windows/test_installer.sh).
#
#   scripts/windows/test-windows.sh [--core]
#
# The Linux build to compare with is LINUX_BUILD (default build/), built by
# scripts/test.sh; --core as for build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
core_flag=()
[ "${1:-}" = "--core" ] && core_flag=(--core)
core_suffix=""
[ "${#core_flag[@]}" = 1 ] && core_suffix=-core
build="${QUVEXA_WINDOWS_BUILD:-$root/build-windows${core_suffix}}"
linux_build="${LINUX_BUILD:-$root/build}"
jobs="$(nproc)"

t0=$SECONDS
scripts/windows/build-windows.sh "${core_flag[@]}"
echo "test-windows.sh: built in $((SECONDS - t0)) s"

# The window tests run on Windows' own platform: Wine draws it on a
# virtual X display of their own.
for n in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export QUVEXA_WINE_DISPLAY=":$n"
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

emulator="$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$build/CMakeCache.txt")"
dll_folders="${emulator#*;}"

# Wine starts its server once for the whole run, not once per test.
WINEDEBUG=-all scripts/windows/wine-run.sh "$dll_folders" cmd /c exit 0 >/dev/null 2>&1 || true

# The window tests one at a time: Wine's server refuses windows now and then
# when two programs make many at once.
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE window
ctest --test-dir "$build" --output-on-failure -L window --no-tests=ignore

/usr/bin/python3 tests/windows/compare_with_linux.py "$linux_build/bin" "$build/bin" \
  "$root/scripts/windows/wine-run.sh" "$dll_folders" "$work/compare"

if [ "${#core_flag[@]}" = 0 ]; then
  tests/windows/test_installer.sh "$build"/Quvexa-*-setup.exe "$work/install"
fi
