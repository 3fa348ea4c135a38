#!/usr/bin/env bash
# The checking stage of the test command: the suite built and run again
# under AddressSanitizer + UndefinedBehaviorSanitizer (every test), then under
# ThreadSanitizer (the tests labelled "threaded"). Any report fails the run.
# The package test is left out of both: it checks the packaging of a release
# build, not the code, and the sanitizer runtimes are not what ships.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVEXA_WERROR=ON \
    -DQUVEXA_BUILD_TESTS=ON -DQUVEXA_BUILD_BENCHMARKS=OFF -DQUVEXA_SANITIZE="$2"
}

suppressions="$PWD/tests/support/sanitizers"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

configure build-asan "address,undefined"
cmake --build build-asan -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE package

# Only what the threaded tests need is built (the tests name their tools).
configure build-tsan "thread"
mapfile -t threaded < <(ctest --test-dir build-tsan -L threaded --show-only=json-v1 \
  | /usr/bin/python3 -c 'import json, os, sys
for t in json.load(sys.stdin)["tests"]:
    print(os.path.basename(t["command"][0]))')
cmake --build build-tsan -j"$jobs" --target "${threaded[@]}"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threaded
