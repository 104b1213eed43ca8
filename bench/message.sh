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

# Wall time on a quiet machine; CPU time (user + system) stays fair when others load it.
TIMEFORMAT='%R %U %S'
read -r reference_wall user system < <({ time base64 -w76 "$work/attachment.bin" > "$work/base64.out"; } 2>&1)
reference_cpu=$(echo "$user + $system" | bc)
rm -f "$work/base64.out"

result="$("$bench" --write-attachment "$work/attachment.bin" "$work/mail.eml")"
ours_wall=$(echo "$result" | awk '/^seconds/ {print $2}')
ours_cpu=$(echo "$result" | awk '/^cpu_seconds/ {print $2}')
rss=$(echo "$result" | awk '/^peak_rss_kb/ {print $2}')
printf '%-14s %9s %9s\n' "" "wall s" "cpu s"
printf '%-14s %9.3f %9.3f\n' "base64 -w76" "$reference_wall" "$reference_cpu"
printf '%-14s %9.3f %9.3f\n' "WriteToFile" "$ours_wall" "$ours_cpu"
printf 'ratio to base64 -w76: %.2fx wall, %.2fx cpu (goal at most 1.5x)\n' \
  "$(echo "$ours_wall / $reference_wall" | bc -l)" "$(echo "$ours_cpu / $reference_cpu" | bc -l)"
printf 'peak resident: %.1f MB (goal under 32 MB); message file: %d bytes\n' \
  "$(echo "$rss / 1024" | bc -l)" "$(stat -c %s "$work/mail.eml")"
