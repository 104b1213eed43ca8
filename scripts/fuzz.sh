#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time: `scripts/fuzz.sh [seconds per target] [target...]`.
# Crashing inputs land in fuzz-out/<target>/; copy them to tests/fuzz/regressions/<target>/
# once fixed, so that the replay test keeps them fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVQ_FUZZ=ON -DVQ_BUILD_GUI=OFF -DVQ_BUILD_TESTS=ON > /dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}" > /dev/null

status=0
printf '%-28s %12s %s\n' target executions result
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  out="fuzz-out/$t"
  mkdir -p "$out"
  cp -r "tests/fuzz/corpus/$t/." "$work/" 2>/dev/null || true
  log="$out/last-run.log"
  if build-fuzz/tests/fuzz/fuzz_"$t" "$work" -max_total_time="$seconds" -max_len=65536 \
      -artifact_prefix="$out/" -print_final_stats=1 > "$log" 2>&1; then
    result=ok
  else
    result="CRASH (see $out)"
    status=1
  fi
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo '?')
  printf '%-28s %12s %s\n' "$t" "$runs" "$result"
  rm -rf "$work"
done
exit $status
