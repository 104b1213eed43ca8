#!/usr/bin/env bash
# One mail per recipient over a slow link: Velquint as before (one connection per mail),
# Velquint keeping the connection and grouping its commands, and loops of msmtp, curl and
# swaks, all sending the same 5 KB message to the same recipients through
# bench/latency_proxy.py (a fixed delay each way on loopback) in front of the C++ sink
# (bench/sink/vq_sink) and of aiosmtpd (tests/servers/smtp_server.py), both announcing
# PIPELINING. Then Velquint on plain loopback against the sink, and its peak RSS for
# RECIPIENTS and ten times as many recipients.
#
#   bench/per-recipient.sh [recipients=200] [delay_ms_each_way=20] [servers="sink aiosmtpd"]
#
# The tools come from `VQ_WITH_BENCH_TOOLS=1 scripts/install-deps.sh`. Every sender's mails
# are counted at the server afterwards, so a fast figure can never hide lost mail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
recipients=${1:-200}
delay_ms=${2:-20}
servers=${3-sink aiosmtpd}
build="${VQ_BENCH_BUILD_DIR:-build}"

. bench/lib.sh
bench_prepare curl swaks msmtp /usr/bin/time

bench_workspace per_recipient

. bench/servers.sh

bench_body "$work/body.txt"
bench_addresses "$recipients" >"$work/to.txt"
bench_addresses $((10 * recipients)) >"$work/to-many.txt"
bench_addresses 1 >"$work/to1.txt"

velquint_run() { # recipient file, further parameters...
  local to=$1
  shift
  "$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$to" /ONEMAILPERRECEIPT /SILENT "$@"
}
velquint_default() { velquint_run "$work/to.txt"; }
velquint_reuse() { velquint_run "$work/to.txt" /MAILSPERCONNECTION:0 /PIPELINING; }

curl_loop() {
  while read -r to; do
    curl -sS --ssl-reqd --cacert "$ca" --url "smtp://localhost:$port" --user "$user:$password" \
      --mail-from "$from" --mail-rcpt "$to" --upload-file "$work/mail.eml"
  done <"$work/to.txt"
}
msmtp_loop() {
  while read -r to; do
    msmtp --host=localhost --port="$port" --tls=on --tls-starttls=on --tls-trust-file="$ca" \
      --auth=on --user="$user" --passwordeval="echo $password" --from="$from" "$to" <"$work/mail.eml"
  done <"$work/to.txt"
}
swaks_loop() {
  while read -r to; do
    swaks --silent 1 --server localhost --port "$port" --tls --tls-verify --tls-ca-path "$ca" \
      --auth LOGIN --auth-user "$user" --auth-password "$password" --from "$from" --to "$to" \
      --data "@$work/mail.eml"
  done <"$work/to.txt"
}

# name -> wall seconds; rows in the order run.
declare -A wall
rows=()
timed() { # row command...
  local row=$1 start
  shift
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/stderr.txt" || { echo "$row failed:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  wall[$row]=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  rows+=("$row")
}
rate() { awk -v n="$2" -v s="${wall[$1]}" 'BEGIN { printf "%.1f", n / s }'; }

printf 'Machine: %s cores, load average %s; %s recipients, one 5 KB mail each\n' \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" "$recipients"

# ---- through the latency proxy ------------------------------------------------------------

senders=(velquint_default velquint_reuse msmtp_loop curl_loop swaks_loop)
for server in $servers; do
  start_server "$server"
  start proxy /usr/bin/python3 bench/latency_proxy.py --target "$started" --delay-ms "$delay_ms"
  port=$started
  bench_account "$port"
  [ -s "$work/mail.eml" ] || bench_keep_message "$work/mail.eml" \
    "$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$work/to1.txt" /SILENT
  for sender in "${senders[@]}"; do timed "$server $sender" "$sender"; done
  stop_last  # the proxy
  stop_server "$server"
  expected=$(( ${#senders[@]} * recipients ))
  [ "$got" -ge "$expected" ] || { echo "$server got $got mails, $expected were sent" >&2; exit 1; }
done

printf '\nThrough the proxy: %s ms each way (%s ms round trip)\n' "$delay_ms" "$((2 * delay_ms))"
printf '  %-10s %-28s %10s %9s %8s\n' server sender "wall s" "mails/s" "x curl"
for row in "${rows[@]}"; do
  server=${row%% *}
  printf '  %-10s %-28s %10s %9s %8s\n' "$server" "${row#* }" "${wall[$row]}" "$(rate "$row" "$recipients")" \
    "$(awk -v a="${wall[$server curl_loop]}" -v b="${wall[$row]}" 'BEGIN { printf "%.2f", a / b }')"
done
for server in $servers; do
  ratio=$(awk -v a="${wall[$server curl_loop]}" -v b="${wall[$server velquint_reuse]}" 'BEGIN { printf "%.2f", a / b }')
  printf '  %s: reuse + pipelining / curl loop = %s (goal >= 8: %s)\n' "$server" "$ratio" \
    "$(awk -v r="$ratio" 'BEGIN { print (r >= 8) ? "met" : "MISSED" }')"
done

# ---- plain loopback against the sink, and memory --------------------------------------------

start_server sink
port=$started
bench_account "$port"
many=$((10 * recipients))
timed "loopback velquint_reuse x$many" velquint_run "$work/to-many.txt" /MAILSPERCONNECTION:0 /PIPELINING
loopback_rate=$(rate "loopback velquint_reuse x$many" "$many")
peak() { # recipient file, further parameters...
  /usr/bin/time -v -o "$work/time.txt" "$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$1" \
    /ONEMAILPERRECEIPT /SILENT "${@:2}" >/dev/null 2>&1
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt"
}
rss_few=$(peak "$work/to.txt" /MAILSPERCONNECTION:0 /PIPELINING)
rss_many=$(peak "$work/to-many.txt" /MAILSPERCONNECTION:0 /PIPELINING)
stop_server sink
[ "$got" -eq $((2 * many + recipients)) ] || { echo "the sink got $got mails, $((2 * many + recipients)) were sent" >&2; exit 1; }

printf '\nPlain loopback, sink, reuse + pipelining: %s mails in %s s = %s mails/s (goal >= 1000: %s)\n' \
  "$many" "${wall[loopback velquint_reuse x$many]}" "$loopback_rate" \
  "$(awk -v r="$loopback_rate" 'BEGIN { print (r >= 1000) ? "met" : "MISSED" }')"
printf 'Peak RSS, reuse + pipelining: %s KB with %s recipients, %s KB with %s (goal flat, within 10 %%: %s)\n' \
  "$rss_few" "$recipients" "$rss_many" "$many" \
  "$(awk -v a="$rss_few" -v b="$rss_many" 'BEGIN { print (b <= a * 1.1) ? "met" : "MISSED" }')"
printf 'Load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
