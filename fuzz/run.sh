#!/usr/bin/env bash
# Builds the fuzzers in their own clang build directory and runs them side by
# side for the given number of seconds (default 60), so the wall time is that
# of one:
#   fuzz_region_lookup  on a corpus kept in the build directory, seeded with
#                       the writer's databases;
#   fuzz_listcheck      on a corpus of its own (its input steers a list
#                       generator, so it needs no seeds);
#   fuzz_workbook       on a corpus of its own, seeded with the workbook
#                       tests' files and fuzz/workbook-seeds/;
#   fuzz_xls_frames     on a corpus of its own, seeded with quvexa-xls-rows's
#                       answers for the .xls seeds;
#   fuzz_xls_records    on a corpus of its own, seeded with the workbook
#                       streams of the .xls seeds.
# A fuzzer's log is printed when it ends; the script fails when either does.
#   fuzz/run.sh [SECONDS]
# Environment: QUVEXA_FUZZ_BUILD (build directory), QUVEXA_FUZZ_JOBS (build
# jobs), QUVEXA_FUZZ_ONLY (lookup, listcheck, workbook, xls_frames or
# xls_records: run that one only).
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUVEXA_FUZZ_BUILD:-$root/build-fuzz}"
only="${QUVEXA_FUZZ_ONLY:-}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVEXA_FUZZ=ON >/dev/null
cmake --build "$build" -j"${QUVEXA_FUZZ_JOBS:-$(nproc)}" \
  --target fuzz_region_lookup fuzz_region_seed_corpus fuzz_listcheck \
  fuzz_workbook fuzz_workbook_seed_corpus fuzz_xls_frames fuzz_xls_frame_seed_corpus \
  fuzz_xls_records fuzz_xls_record_seed_corpus

artifacts="$build/fuzz/artifacts"
mkdir -p "$build/fuzz/corpus" "$build/fuzz/listcheck-corpus" "$build/fuzz/workbook-corpus" \
  "$build/fuzz/xls-frames-corpus" "$build/fuzz/xls-records-corpus" "$artifacts"

# -timeout: one input taking 10 s (twelve lookups, or five checks of a list
# under 64 KiB) is a hang; -rss_limit_mb / -malloc_limit_mb: runaway
# allocation is a failure.
common=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
  -print_final_stats=1 -artifact_prefix="$artifacts/")

pids=()
names=()
if [ -z "$only" ] || [ "$only" = lookup ]; then
  "$build/bin/fuzz_region_lookup" "${common[@]}" -max_len=65536 \
    "$build/fuzz/corpus" "$build/fuzz/seeds" >"$build/fuzz/lookup.log" 2>&1 &
  pids+=($!)
  names+=(lookup)
fi
if [ -z "$only" ] || [ "$only" = listcheck ]; then
  "$build/bin/fuzz_listcheck" "${common[@]}" -max_len=16384 \
    "$build/fuzz/listcheck-corpus" >"$build/fuzz/listcheck.log" 2>&1 &
  pids+=($!)
  names+=(listcheck)
fi
if [ -z "$only" ] || [ "$only" = workbook ]; then
  "$build/bin/fuzz_workbook" "${common[@]}" -max_len=65536 \
    "$build/fuzz/workbook-corpus" "$build/fuzz/workbook-seeds" >"$build/fuzz/workbook.log" 2>&1 &
  pids+=($!)
  names+=(workbook)
fi
if [ -z "$only" ] || [ "$only" = xls_frames ]; then
  "$build/bin/fuzz_xls_frames" "${common[@]}" -max_len=65536 \
    "$build/fuzz/xls-frames-corpus" "$build/fuzz/xls-frame-seeds" >"$build/fuzz/xls_frames.log" 2>&1 &
  pids+=($!)
  names+=(xls_frames)
fi
if [ -z "$only" ] || [ "$only" = xls_records ]; then
  "$build/bin/fuzz_xls_records" "${common[@]}" -max_len=65536 \
    "$build/fuzz/xls-records-corpus" "$build/fuzz/xls-record-seeds" >"$build/fuzz/xls_records.log" 2>&1 &
  pids+=($!)
  names+=(xls_records)
fi

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "== fuzz_${names[$i]}: no finding"
    tail -n 12 "$build/fuzz/${names[$i]}.log"
  else
    status=1
    echo "== fuzz_${names[$i]} failed:"
    tail -n 60 "$build/fuzz/${names[$i]}.log"
  fi
done
exit "$status"
