#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the CTest
# suite on Qt's offscreen platform, then a short run of the fuzzers (the
# region lookup and the list check, side by side). FUZZ_SECONDS sets how
# long they run (0 skips them).
#
# Under CI (CI=true), or with CHECKS=1, it does more: compiler warnings are
# errors, the format of every C++ file is checked first, and after the suite
# a checking stage (scripts/test-sanitizers.sh) builds the tree again with
# AddressSanitizer and UndefinedBehaviorSanitizer for the whole suite, and
# with ThreadSanitizer for the tests that run threads. SANITIZER_STAGES
# chooses ("address", "thread" or both, the default). It also builds the
# list engine and its tools for Windows and tests them under Wine (below).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh
checks=0
if [ "${CI:-}" = "true" ] || [ "${CHECKS:-0}" = "1" ]; then
  checks=1
fi
werror=OFF
[ "$checks" = 1 ] && werror=ON
jobs="$(nproc)"

if [ "$checks" = 1 ]; then
  ./scripts/check-format.sh
fi

# The benchmarks are built too, so they keep compiling; they are run by hand.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUVEXA_BUILD_TESTS=ON -DQUVEXA_BUILD_BENCHMARKS=ON -DQUVEXA_WERROR="$werror"
cmake --build build -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"

# Windows: the engine, quvexa-check.exe and regiondb.exe cross-built with a
# Qt of QtCore alone and tested under Wine against this build (a fresh Qt
# with the window takes too long for CI; scripts/windows/test-windows.sh
# without --core builds and tests all of it, installer included).
# WINDOWS=0 skips it, WINDOWS=full runs the full one.
windows="${WINDOWS:-$checks}"
if [ "$windows" = full ]; then
  LINUX_BUILD="$PWD/build" QUVEXA_WERROR="$werror" ./scripts/windows/test-windows.sh
elif [ "$windows" = 1 ]; then
  LINUX_BUILD="$PWD/build" QUVEXA_WERROR="$werror" ./scripts/windows/test-windows.sh --core
fi

if [ "$checks" = 1 ]; then
  read -r -a stages <<<"${SANITIZER_STAGES:-address thread}"
  ./scripts/test-sanitizers.sh "${stages[@]}"
fi

fuzz_seconds="${FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ] && [ -x fuzz/run.sh ]; then
  ./fuzz/run.sh "$fuzz_seconds"
fi
