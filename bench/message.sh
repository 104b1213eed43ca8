#!/usr/bin/env bash
# Builds the message benchmark in Release and prints: address lists at 1,000 to 100,000
# addresses, then a message with a large attachment (default 1 GiB, VQ_BENCH_ATTACHMENT_MB)
# written to a file, beside `base64 -w76` on the same file, with our peak resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VQ_BENCH_BUILD_DIR:-build-bench-message}"
megabytes="${VQ_BENCH_ATTACHMENT_MB:-1024}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_BENCH=ON -DVQ_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target bench_message >/dev/null
bench="$build/bench/bench_message"

echo "== Address lists (parse, format, fold) =="
"$bench" --benchmark_counters_tabular=true

work="$(mktemp -d /tmp/vq_bench_message_XXXXXX)"
trap 'rm -rf "$work"' EXIT
echo
echo "== Message with a ${megabytes} MiB attachment written to a file =="
head -c "${megabytes}M" /dev/urandom > "$work/attachment.bin"
cat "$work/attachment.bin" > /dev/null  # both runs start with the file in the page cache

start=$(date +%s.%N)
base64 -w76 "$work/attachment.bin" > "$work/base64.out"
end=$(date +%s.%N)
reference=$(echo "$end - $start" | bc)
rm -f "$work/base64.out"

result="$("$bench" --write-attachment "$work/attachment.bin" "$work/mail.eml")"
ours=$(echo "$result" | awk '/^seconds/ {print $2}')
rss=$(echo "$result" | awk '/^peak_rss_kb/ {print $2}')
printf 'base64 -w76:        %8.3f s\n' "$reference"
printf 'WriteToFile:        %8.3f s  (%.2fx base64 -w76; goal at most 1.5x)\n' "$ours" "$(echo "$ours / $reference" | bc -l)"
printf 'peak resident:      %8.1f MB (goal under 32 MB)\n' "$(echo "$rss / 1024" | bc -l)"
printf 'message file:       %8d bytes\n' "$(stat -c %s "$work/mail.eml")"
