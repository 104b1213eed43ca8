#!/usr/bin/env bash
# Builds the SMTP transfer benchmark in Release and prints curl's time, ours and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VQ_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_BENCH=ON -DVQ_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target bench_smtp_transfer
"$build/bench/bench_smtp_transfer" "$@"
