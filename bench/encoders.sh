#!/usr/bin/env bash
# Builds the encoder benchmark in Release and prints the throughput of our base64 and
# quoted-printable message encoders on 64 MB beside `base64 -w76` and `openssl base64` on
# the same file, with the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v base64 >/dev/null && command -v openssl >/dev/null || bash scripts/install-deps.sh
build="${VQ_BENCH_BUILD_DIR:-build-bench-encoders}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_BENCH=ON -DVQ_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target bench_encoders >/dev/null

work="$(mktemp -d /tmp/vq_bench_encoders_XXXXXX)"
trap 'rm -rf "$work"' EXIT
input="$work/input.bin"
head -c 64M /dev/urandom > "$input"
cat "$input" > /dev/null  # every run starts with the file in the page cache
megabytes=$(echo "$(stat -c %s "$input") / 1000000" | bc -l)

# Best CPU time (user + system) of three runs of a command: fair while other work loads the
# machine, and what Google Benchmark's bytes_per_second is based on too.
best_of_three() {
  local best="" t
  TIMEFORMAT='%U + %S'
  for _ in 1 2 3; do
    t=$(echo "$({ time "$@" > /dev/null; } 2>&1)" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
coreutils_mbs=$(echo "$megabytes / $(best_of_three base64 -w76 "$input")" | bc -l)
openssl_mbs=$(echo "$megabytes / $(best_of_three openssl base64 -in "$input")" | bc -l)

# bytes_per_second is the sixth column of the CSV report.
report=$(VQ_BENCH_INPUT="$input" "$build/bench/bench_encoders" --benchmark_format=csv 2>/dev/null)
ours() { echo "$report" | awk -F, -v name="\"$1/" 'index($1, name) == 1 {printf "%.1f", $6 / 1000000}'; }
base64_mbs=$(ours Base64)
qp_binary_mbs=$(ours QuotedPrintableBinary)
qp_text_mbs=$(ours QuotedPrintableText)

echo "== Encoders on 64 MB (MB/s of CPU time, 1 MB = 10^6 bytes) =="
printf '%-42s %10.1f\n' "base64 -w76 (coreutils)" "$coreutils_mbs"
printf '%-42s %10.1f\n' "openssl base64" "$openssl_mbs"
printf '%-42s %10.1f  %.2fx coreutils, %.2fx openssl (goal 3x coreutils)\n' \
  "TVqMessageEncoderMIME (random file)" "$base64_mbs" \
  "$(echo "$base64_mbs / $coreutils_mbs" | bc -l)" "$(echo "$base64_mbs / $openssl_mbs" | bc -l)"
printf '%-42s %10.1f  %.2fx coreutils base64\n' "TVqMessageEncoderQuotedPrintable (random)" "$qp_binary_mbs" \
  "$(echo "$qp_binary_mbs / $coreutils_mbs" | bc -l)"
printf '%-42s %10.1f  %.2fx coreutils base64\n' "TVqMessageEncoderQuotedPrintable (prose)" "$qp_text_mbs" \
  "$(echo "$qp_text_mbs / $coreutils_mbs" | bc -l)"

echo "== Header words: a subject of 100,000 characters (ms of CPU time) =="
echo "$report" | awk -F, 'index($1, "\"HeaderWords/") == 1 {gsub(/"/, "", $1); printf "%-42s %10.1f\n", $1, $4}'
