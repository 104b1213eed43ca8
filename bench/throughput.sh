#!/usr/bin/env bash
# The two throughput figures of sending, in one run on one machine against the C++ sink
# (bench/sink/vq_sink) with STARTTLS, a verified certificate and a login:
#
# 1. one mail with a 50 MB attachment: Velquint (reading, base64 encoding and sending)
#    against curl uploading the same message pre-built, in interleaved pairs; medians, the
#    ratio, CPU seconds of each sender and of the sink, and peak RSS. With
#    VQ_BENCH_BEFORE=/path/to/older/velquint an older build runs in the same pairs.
# 2. mails per second on plain loopback, one mail per recipient over one kept connection
#    with pipelining (PAIRS runs; with VQ_BENCH_BEFORE the older build in the same rounds);
#    beside it the CPU seconds Velquint and the sink spent, and the rates each of them alone
#    (a core to itself) and the two cores together would allow, so that the limit shows.
#    With VQ_PERF=1 perf samples both processes in one run and prints their top symbols.
#
#   bench/throughput.sh [pairs=5] [mails=20000] [attachment_mb=50]
#   VQ_BENCH_PARTS=2 bench/throughput.sh      runs only the parts named (default "1 2")
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
pairs=${1:-5}
mails=${2:-20000}
attachment_mb=${3:-50}
build="${VQ_BENCH_BUILD_DIR:-build}"
parts=" ${VQ_BENCH_PARTS:-1 2} "

. bench/lib.sh
bench_prepare curl /usr/bin/time

bench_workspace throughput
to=recipient@velquint.test

declare -A wall cpu sink_cpu rss
order=()
# One run: wall seconds, the sender's CPU seconds (user + system) and peak RSS from
# /usr/bin/time, and the sink's CPU seconds meanwhile; values collect per name.
timed() { # name command...
  local name=$1 start end sink0 sink1
  shift
  [[ " ${order[*]} " == *" $name "* ]] || order+=("$name")
  sink0=$(bench_sink_seconds)
  start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
    { echo "$name failed:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  end=$EPOCHREALTIME
  sink1=$(bench_sink_seconds)
  wall[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') "
  cpu[$name]+="$(awk '{ printf "%.6f", $1 + $2 }' "$work/time.txt") "
  rss[$name]+="$(awk '{ print $3 }' "$work/time.txt") "
  sink_cpu[$name]+="$(awk -v a="$sink0" -v b="$sink1" 'BEGIN { printf "%.6f", b - a }') "
}
printf 'Machine: %s cores, load average %s (other work on the machine shares the cores)\n' \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- 1. one mail with a large attachment -----------------------------------------------

bench_body "$work/body.txt"
if [[ $parts == *" 1 "* ]]; then

  head -c $((attachment_mb * 1024 * 1024)) /dev/urandom >"$work/attachment.bin"
  printf '%s\n' "$work/attachment.bin" >"$work/attachments.txt"
  printf '%s\n' "$to" >"$work/to.txt"
  velquint_large=("$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$work/to.txt" "/D:$work/attachments.txt" /SILENT)
  curl_send() {
    curl -sS --ssl-reqd --cacert "$ca" --url "smtp://localhost:$port" --user "$user:$password" \
      --mail-from "$from" --mail-rcpt "$to" --upload-file "$work/large.eml"
  }
  export -f curl_send
  export ca port from to user password work

  bench_start_sink
  bench_build_message "$work/large.eml" "$work/body.txt" "$work/attachment.bin"
  before=()
  [ -n "${VQ_BENCH_BEFORE:-}" ] && before=("$VQ_BENCH_BEFORE" "${velquint_large[@]:1}")
  for _ in $(seq "$pairs"); do
    timed curl bash -c curl_send
    timed velquint "${velquint_large[@]}"
    [ ${#before[@]} -eq 0 ] || timed before "${before[@]}"
  done
  bench_stop_sink $((pairs * (${#before[@]} > 0 ? 3 : 2)))

  printf '\n1. One mail with a %s MB attachment, %s bytes on the wire (%s interleaved runs each;\n' \
    "$attachment_mb" "$(stat -c %s "$work/large.eml")" "$pairs"
  printf '   curl uploads the message pre-built, Velquint reads, encodes and sends it)\n'
  printf '  %-9s %9s %13s %8s %9s %9s %11s\n' sender "wall ms" "min..max ms" "x curl" "CPU ms" "sink ms" "peak RSS MB"
  for name in "${order[@]}"; do
    printf '  %-9s %9s %13s %8s %9s %9s %11s\n' "$name" "$(ms "$(median "${wall[$name]}")" 0)" "$(spread "${wall[$name]}")" \
      "$(awk -v a="$(median "${wall[$name]}")" -v b="$(median "${wall[curl]}")" 'BEGIN { printf "%.2f", a / b }')" \
      "$(ms "$(median "${cpu[$name]}")" 0)" "$(ms "$(median "${sink_cpu[$name]}")" 0)" \
      "$(awk -v k="$(highest "${rss[$name]}")" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
  ratio=$(awk -v a="$(median "${wall[velquint]}")" -v b="$(median "${wall[curl]}")" 'BEGIN { printf "%.2f", a / b }')
  printf '  Velquint / curl = %s (goal <= 1.00: %s); peak RSS %s KB (goal < 32768 KB: %s)\n' \
    "$ratio" "$(verdict "$ratio" '<=' 1.00)" "$(highest "${rss[velquint]}")" "$(verdict "$(highest "${rss[velquint]}")" '<' 32768)"
fi

# ---- 2. mails per second on loopback ---------------------------------------------------

if [[ $parts == *" 2 "* ]]; then

  bench_addresses "$mails" >"$work/many.txt"
  wall=() cpu=() sink_cpu=() rss=() order=()
  bench_start_sink --pipelining
  velquint_many=("$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$work/many.txt" /ONEMAILPERRECEIPT
    /MAILSPERCONNECTION:0 /PIPELINING /SILENT)
  if [ "${VQ_PERF:-0}" = 1 ]; then
    perf record -q -g -o "$work/sink.perf" -p "$(cat "$work/peer.pid")" 2>/dev/null &
    perf_pid=$!
    sleep 0.5
    timed velquint perf record -q -g -o "$work/velquint.perf" "${velquint_many[@]}"
    kill -INT "$perf_pid"
    wait "$perf_pid" || true
  else
    for _ in $(seq "$pairs"); do
      timed velquint "${velquint_many[@]}"
      [ -z "${VQ_BENCH_BEFORE:-}" ] || timed before "$VQ_BENCH_BEFORE" "${velquint_many[@]:1}"
    done
  fi
  bench_stop_sink $((mails * $(sorted "${wall[*]}" | wc -l)))

  printf '\n2. Plain loopback, one 5 KB mail per recipient, one kept connection with pipelining, %s mails\n' "$mails"
  printf '   (medians of %s runs each)\n' "$(sorted "${wall[velquint]}" | wc -l)"
  for name in "${order[@]}"; do
    awk -v name="$name" -v n="$mails" -v w="$(median "${wall[$name]}")" -v c="$(median "${cpu[$name]}")" \
      -v s="$(median "${sink_cpu[$name]}")" 'BEGIN {
      printf "  %-8s wall %.2f s = %.0f mails/s; CPU: Velquint %.2f s (%.0f us/mail), sink %.2f s (%.0f us/mail)\n",
        name, w, n / w, c, c * 1e6 / n, s, s * 1e6 / n
      both = (c > s ? c : s) > (c + s) / 2 ? (c > s ? c : s) : (c + s) / 2
      printf "  %-8s ceilings from CPU: Velquint alone %.0f mails/s, the sink alone %.0f mails/s, both on 2 free cores %.0f mails/s\n",
        "", n / c, n / s, n / both
    }'
  done
  w=$(median "${wall[velquint]}")
  rate=$(awk -v n="$mails" -v w="$w" 'BEGIN { printf "%.0f", n / w }')
  printf '  %s mails/s (goal >= 10000: %s)\n' "$rate" "$(verdict "$rate" '>=' 10000)"
  if [ "${VQ_PERF:-0}" = 1 ]; then
    for who in velquint sink; do
      printf '\n  perf, %s: top symbols (self)\n' "$who"
      # Through a file: head closing the pipe early would end the script under pipefail.
      perf report -q -i "$work/$who.perf" --no-children -g none --sort dso,symbol --stdio >"$work/$who.txt" 2>&1 || true
      awk '/%/ && n++ < 15 { print "   " $0 }' "$work/$who.txt"
    done
  fi
fi
printf 'Load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
