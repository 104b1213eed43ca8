#!/usr/bin/env bash
# Times a Velquint batch run against other senders, all sending the same message to the
# same local STARTTLS sink (bench/sink/vq_sink) with a verified certificate and a login,
# in one run on one machine, and prints medians, ratios and the goals.
#
#   bench/senders.sh [small_runs] [large_runs] [per_recipient_runs]
#
# 1. one 5 KB text mail, process start to exit: curl uploading the pre-built message,
#    swaks, msmtp (the same pre-built message) and Velquint composing it; and the check
#    that a batch run without a display maps no Qt library.
# 2. one mail with a 100 MB attachment: curl uploading it pre-built (the lower bound: it
#    encodes nothing), swaks --attach, s-nail in batch mode and Velquint, with peak RSS.
# 3. one mail per recipient to 200 To addresses (200 connections) against a shell loop
#    of 200 curl calls: mails per second.
# The tools come from `VQ_WITH_BENCH_TOOLS=1 scripts/install-deps.sh`. Rounds interleave the
# senders, so load from elsewhere on the machine spreads over all of them alike; the
# spread (min..max) is printed beside each median to show how noisy a figure is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
small_runs=${1:-21}
large_runs=${2:-3}
recipient_runs=${3:-3}
build="${VQ_BENCH_BUILD_DIR:-build-bench}"

. bench/lib.sh
bench_prepare curl swaks msmtp s-nail /usr/bin/time

bench_workspace senders
to=recipient@velquint.test

# ---- the same account and message for everyone ----------------------------------------

bench_body "$work/body.txt"
printf '%s\n' "$to" >"$work/to.txt"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/attachment.bin"
printf '%s\n' "$work/attachment.bin" >"$work/attachments.txt"
bench_addresses 200 >"$work/to200.txt"

velquint_small=("$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$work/to.txt" /SILENT)
velquint_large=("${velquint_small[@]}" "/D:$work/attachments.txt")
velquint_many=("$velquint" /A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$work/to200.txt" /ONEMAILPERRECEIPT /SILENT)

# ---- the senders ----------------------------------------------------------------------

curl_send() { # message_file [recipient]
  curl -sS --ssl-reqd --cacert "$ca" --url "smtp://localhost:$port" --user "$user:$password" \
    --mail-from "$from" --mail-rcpt "${2:-$to}" --upload-file "$1"
}
msmtp_send() { # message_file
  msmtp --host=localhost --port="$port" --tls=on --tls-starttls=on --tls-trust-file="$ca" \
    --auth=on --user="$user" --passwordeval="echo $password" --from="$from" "$to" <"$1"
}
swaks_send() { # swaks options for the content...
  swaks --silent 1 --server localhost --port "$port" --tls --tls-verify --tls-ca-path "$ca" \
    --auth LOGIN --auth-user "$user" --auth-password "$password" --from "$from" --to "$to" "$@"
}
snail_send() { # builds the mail itself: body from the file, the attachment, then sends
  s-nail -:/ -# -Sv15-compat -Sttycharset=utf-8 -Ssendcharsets=utf-8 -Sexpandaddr=fail -Snosave \
    -Smta="smtp://$user:$password@localhost:$port" -Ssmtp-use-starttls -Ssmtp-auth=login \
    -Stls-ca-file="$ca" -Stls-ca-no-defaults -Stls-verify=strict -Sfrom="$from" \
    -s Benchmark -a "$work/attachment.bin" "$to" <"$work/body.txt"
}

export -f curl_send msmtp_send swaks_send snail_send
export work ca from to user password

# ---- timing ---------------------------------------------------------------------------

# Per sender, blank-separated values of each run: wall seconds, the sender's own CPU
# seconds (user + system of all its processes) and the sink's CPU seconds for its mail.
declare -A wall cpu sink_cpu
declare -A rss  # name -> peak resident KB of the last run
order=()

# One timed run: wall time from the shell's clock; with VQ_RSS=1 through /usr/bin/time -v.
timed() { # name command...
  local name=$1 start end cpu0 cpu1 sink0 sink1
  shift
  [[ " ${order[*]} " == *" $name "* ]] || order+=("$name")
  sink0=$(bench_sink_seconds)
  times >"$work/times0.txt"
  if [ "${VQ_RSS:-0}" = 1 ]; then
    start=$EPOCHREALTIME
    # Through bash, so shell functions run too; the tool's process is the largest child.
    /usr/bin/time -v -o "$work/time.txt" bash -c '"$@"' timed "$@" >/dev/null
    end=$EPOCHREALTIME
  else
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
  fi
  times >"$work/times1.txt"
  sink1=$(bench_sink_seconds)
  cpu0=$(children_seconds "$work/times0.txt") cpu1=$(children_seconds "$work/times1.txt")
  [ "${VQ_RSS:-0}" = 1 ] && rss[$name]=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') "
  cpu[$name]+="$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN { printf "%.6f", b - a }') "
  sink_cpu[$name]+="$(awk -v a="$sink0" -v b="$sink1" 'BEGIN { printf "%.6f", b - a }') "
}

ratio() { awk -v a="$(median "${wall[$1]}")" -v b="$(median "${wall[$2]}")" 'BEGIN { printf "%.2f", a / b }'; }
table() { # title
  printf '\n%s\n' "$1"
  printf '  %-10s %10s %14s %7s %9s %9s %8s\n' sender "wall ms" "min..max ms" "x curl" "CPU ms" "sink ms" "RSS MB"
  for name in "${order[@]}"; do
    local peak="-"
    [ -n "${rss[$name]:-}" ] && peak=$(awk -v k="${rss[$name]}" 'BEGIN { printf "%.1f", k / 1024 }')
    printf '  %-10s %10s %14s %7s %9s %9s %8s\n' "$name" "$(ms "$(median "${wall[$name]}")")" "$(spread "${wall[$name]}")" \
      "$(ratio "$name" curl)" "$(ms "$(median "${cpu[$name]}")")" "$(ms "$(median "${sink_cpu[$name]}")")" "$peak"
  done
}
reset_figures() { wall=() cpu=() sink_cpu=() rss=() order=(); }

printf 'Medians of wall time (process start to exit), of the sender'"'"'s CPU time (user + system)\n'
printf 'and of the sink'"'"'s CPU time for the mail; min..max shows the noise of the wall time.\n'
printf 'Machine: %s cores, load average %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- 1. one small mail ----------------------------------------------------------------

bench_start_sink
bench_keep_message "$work/small.eml" "${velquint_small[@]}"
echo "small mail: $(stat -c %s "$work/small.eml") bytes on the wire"
for _ in $(seq "$small_runs"); do
  timed curl curl_send "$work/small.eml"
  timed velquint "${velquint_small[@]}"
  timed swaks swaks_send --data "@$work/small.eml"
  timed msmtp msmtp_send "$work/small.eml"
done
bench_stop_sink $((4 * small_runs))
table "1. One 5 KB text mail, process start to exit ($small_runs runs each)"
printf '  Velquint / curl = %s (goal <= 1.00: %s)\n' "$(ratio velquint curl)" "$(verdict "$(ratio velquint curl)" '<=' 1.00)"

# A batch run without a display: no Qt library in the binary's needs or the process's maps.
qt_needed=$(ldd "$velquint" | grep -ci 'libQt' || true)
bench_start_sink
qt_loaded=$(LD_DEBUG=libs "${velquint_small[@]}" 2>&1 | grep -c 'libQt' || true)
bench_stop_sink 1
printf '  Qt in a batch run without DISPLAY: %s libQt in ldd, %s libQt initialised (LD_DEBUG=libs): %s\n' \
  "$qt_needed" "$qt_loaded" "$([ "$qt_needed$qt_loaded" = 00 ] && echo met || echo MISSED)"
reset_figures

# ---- 2. one mail with a 100 MB attachment ---------------------------------------------

bench_start_sink
bench_keep_message "$work/large.eml" "${velquint_large[@]}"
echo
echo "100 MB attachment: $(stat -c %s "$work/large.eml") bytes on the wire"
for _ in $(seq "$large_runs"); do
  VQ_RSS=1 timed curl curl_send "$work/large.eml"
  VQ_RSS=1 timed velquint "${velquint_large[@]}"
  VQ_RSS=1 timed swaks swaks_send --header "Subject: Benchmark" --body "@$work/body.txt" --attach "@$work/attachment.bin"
  VQ_RSS=1 timed s-nail snail_send
done
bench_stop_sink $((4 * large_runs))
table "2. One mail with a 100 MB attachment, composed and sent ($large_runs runs each; curl sends it pre-built)"
printf '  Velquint / curl = %s (goal <= 1.30: %s)\n' "$(ratio velquint curl)" "$(verdict "$(ratio velquint curl)" '<=' 1.30)"
for name in swaks s-nail; do
  printf '  Velquint / %s = %s (goal < 1.00: %s)\n' "$name" "$(ratio velquint "$name")" "$(verdict "$(ratio velquint "$name")" '<' 1.00)"
done
printf '  Velquint peak RSS %s KB (goal < 32768 KB: %s)\n' "${rss[velquint]}" "$(verdict "${rss[velquint]}" '<' 32768)"
reset_figures

# ---- 3. one mail per recipient, 200 recipients ----------------------------------------

curl_loop() { while read -r address; do curl_send "$work/small.eml" "$address"; done <"$work/to200.txt"; }
bench_start_sink
for _ in $(seq "$recipient_runs"); do
  timed curl curl_loop
  timed velquint "${velquint_many[@]}"
done
bench_stop_sink $((400 * recipient_runs))
table "3. One mail per recipient, 200 To addresses, 200 connections ($recipient_runs runs each)"
for name in curl velquint; do
  printf '  %-8s %6.1f mails/s\n' "$name" "$(awk -v m="$(median "${wall[$name]}")" 'BEGIN { print 200 / m }')"
done
printf '  Velquint mails/s / curl mails/s = %s\n' "$(ratio curl velquint)"
printf 'Load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
