#!/usr/bin/env bash
# Per-recipient runs over several connections at once, and the memory of long lists.
#
# 1. RECIPIENTS mails of 5 KB over a link with DELAY ms each way (bench/latency_proxy.py in
#    front of the C++ sink bench/sink/vq_sink, which announces PIPELINING): a loop of curl
#    calls, Velquint keeping one connection with pipelining, and the same with /PARALLEL:3.
#    Mails per second and the ratio to the curl loop (goal: /PARALLEL:3 >= 25x).
# 2. Peak RSS of per-recipient runs (reuse and pipelining) on plain loopback against the sink
#    with SMALL and LARGE recipients (goal: under 32 MB at LARGE, within 10 % of SMALL).
#
#   bench/parallel.sh [recipients=200] [delay_ms_each_way=20] [small=20000] [large=2000000]
#
# Every run's mails are counted at the sink afterwards, so a fast figure never hides lost mail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
recipients=${1:-200}
delay_ms=${2:-20}
small=${3:-20000}
large=${4:-2000000}
build="${VQ_BENCH_BUILD_DIR:-build}"

. bench/lib.sh
bench_prepare curl /usr/bin/time

bench_workspace parallel
. bench/servers.sh

bench_body "$work/body.txt"
bench_addresses "$recipients" >"$work/to.txt"

velquint_run() { # recipient file, further parameters...
  "$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$1" /ONEMAILPERRECEIPT /SILENT \
    /MAILSPERCONNECTION:0 /PIPELINING "${@:2}"
}
velquint_one() { velquint_run "$work/to.txt"; }
velquint_three() { velquint_run "$work/to.txt" /PARALLEL:3; }
curl_loop() {
  while read -r to; do
    curl -sS --ssl-reqd --cacert "$ca" --url "smtp://localhost:$port" --user "$user:$password" \
      --mail-from "$from" --mail-rcpt "$to" --upload-file "$work/mail.eml"
  done <"$work/to.txt"
}

declare -A wall
timed() { # row command...
  local row=$1 start
  shift
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/stderr.txt" || { echo "$row failed:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  wall[$row]=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
}
rate() { awk -v n="$2" -v s="${wall[$1]}" 'BEGIN { printf "%.1f", n / s }'; }
ratio() { awk -v a="${wall[curl_loop]}" -v b="${wall[$1]}" 'BEGIN { printf "%.1f", a / b }'; }

printf 'Machine: %s cores, load average %s (other sessions share it)\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- over the slow link -------------------------------------------------------------------

start_server sink
start proxy /usr/bin/python3 bench/latency_proxy.py --target "$started" --delay-ms "$delay_ms"
port=$started
bench_account "$port"
# curl's message: the same 5 KB body, built here (the composed copy of a logged run is no
# longer kept on disk).
{
  printf 'From: Velquint Bench <%s>\r\nTo: r0000001@velquint.test\r\nSubject: Benchmark\r\n' "$from"
  printf 'Date: %s\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n' "$(date -R)"
  printf 'Content-Transfer-Encoding: 8bit\r\n\r\n'
  sed 's/$/\r/' "$work/body.txt"
} >"$work/mail.eml"
for sender in curl_loop velquint_one velquint_three; do timed "$sender" "$sender"; done
stop_last  # the proxy
stop_server sink
[ "$got" -eq $((3 * recipients)) ] || { echo "the sink got $got mails, $((3 * recipients)) were sent" >&2; exit 1; }

printf '\n%s mails over a %s ms round trip (%s ms each way)\n' "$recipients" "$((2 * delay_ms))" "$delay_ms"
printf '  %-44s %8s %9s %8s\n' sender "wall s" "mails/s" "x curl"
for sender in curl_loop velquint_one velquint_three; do
  case $sender in
    curl_loop) name="curl loop" ;;
    velquint_one) name="Velquint, 1 connection, reuse + pipelining" ;;
    velquint_three) name="Velquint, /PARALLEL:3, reuse + pipelining" ;;
  esac
  printf '  %-44s %8s %9s %8s\n' "$name" "${wall[$sender]}" "$(rate "$sender" "$recipients")" "$(ratio "$sender")"
done
printf '  /PARALLEL:3 / curl loop = %s (goal >= 25: %s)\n' "$(ratio velquint_three)" \
  "$(awk -v r="$(ratio velquint_three)" 'BEGIN { print (r >= 25) ? "met" : "MISSED" }')"

# ---- peak memory over long lists ------------------------------------------------------------

start_server sink
bench_account "$started"
peak() { # recipients
  bench_addresses "$1" >"$work/to-peak.txt"
  /usr/bin/time -v -o "$work/time.txt" "$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" \
    "/T:$work/to-peak.txt" /ONEMAILPERRECEIPT /SILENT /MAILSPERCONNECTION:0 /PIPELINING >/dev/null 2>&1
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt"
}
start=$EPOCHREALTIME
rss_small=$(peak "$small")
rss_large=$(peak "$large")
seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
stop_server sink
[ "$got" -eq $((small + large)) ] || { echo "the sink got $got mails, $((small + large)) were sent" >&2; exit 1; }
printf '\nPeak RSS, reuse + pipelining, plain loopback (%s mails in %s s):\n' "$((small + large))" "$seconds"
printf '  %s recipients: %s KB\n  %s recipients: %s KB (goal under 32768 KB: %s; within 10 %% of %s: %s)\n' \
  "$small" "$rss_small" "$large" "$rss_large" \
  "$(awk -v b="$rss_large" 'BEGIN { print (b < 32768) ? "met" : "MISSED" }')" "$small" \
  "$(awk -v a="$rss_small" -v b="$rss_large" 'BEGIN { print (b <= a * 1.1) ? "met" : "MISSED" }')"
printf 'Load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
