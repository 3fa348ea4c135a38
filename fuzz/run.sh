#!/usr/bin/env bash
# Builds the lookup fuzzer in its own clang build directory and runs it for
# the given number of seconds (default 60), on a corpus kept in the build
# directory and seeded with the writer's databases.
#   fuzz/run.sh [SECONDS]
# Environment: QUVEXA_FUZZ_BUILD (build directory), QUVEXA_FUZZ_JOBS.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUVEXA_FUZZ_BUILD:-$root/build-fuzz}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVEXA_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_region_lookup fuzz_region_seed_corpus \
  fuzz_workbook fuzz_workbook_seed_corpus

corpus="$build/fuzz/corpus"
artifacts="$build/fuzz/artifacts"
mkdir -p "$corpus" "$artifacts"

# -timeout: one input (twelve lookups) taking 10 s is a hang;
# -rss_limit_mb / -malloc_limit_mb: runaway allocation is a failure.
"$build/bin/fuzz_region_lookup" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "$corpus" "$build/fuzz/seeds"

# The workbook reader, for as long, on a corpus of its own.
mkdir -p "$build/fuzz/workbook-corpus"
"$build/bin/fuzz_workbook" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$artifacts/workbook-" \
  "$build/fuzz/workbook-corpus" "$build/fuzz/workbook-seeds"
