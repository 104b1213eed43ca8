#!/usr/bin/env bash
# What a start costs: one 5 KB text mail, process start to exit, against curl uploading the
# same message pre-built to the same local STARTTLS sink (bench/sink/vq_sink) with a verified
# certificate and a login; the CPU time of a run that fails on its parameters alone; and the
# libraries each run maps.
#
#   bench/start.sh [runs]                 (default 21)
#   VQ_BENCH_BASELINE=/path/to/velquint bench/start.sh
#       also times another build of the program in the same rounds, as "baseline"
#
# Rounds interleave the senders, so load from elsewhere on the machine spreads over all of
# them alike; min..max beside each median shows how noisy a figure is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-21}
build="${VQ_BENCH_BUILD_DIR:-build-bench}"
baseline=${VQ_BENCH_BASELINE:-}

. bench/lib.sh
bench_prepare curl

bench_workspace start
to=recipient@velquint.test

bench_body "$work/body.txt"
printf '%s\n' "$to" >"$work/to.txt"

send_args=(/A:Bench "/S:Benchmark" "/M:$work/body.txt" "/T:$work/to.txt" /SILENT)
curl_send() {
  curl -sS --ssl-reqd --cacert "$ca" --url "smtp://localhost:$port" --user "$user:$password" \
    --mail-from "$from" --mail-rcpt "$to" --upload-file "$work/small.eml"
}

# curl's message is Velquint's own composition, as the test SMTP server received it.
port=$(bash scripts/test-peers.sh start-smtp "$work" --user "$user" --password "$password")
bench_account "$port"
"$velquint" "${send_args[@]}"
bash scripts/test-peers.sh stop "$work"
mv "$work/mail/message-000001.eml" "$work/small.eml"

bench_start_sink

# ---- timing ---------------------------------------------------------------------------

declare -A wall cpu  # name -> blank-separated seconds of each run
senders=(curl velquint)
[ -n "$baseline" ] && senders+=(baseline)

timed() { # name command...
  local name=$1 start end cpu0 cpu1
  shift
  times >"$work/times0.txt"
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  times >"$work/times1.txt"
  cpu0=$(children_seconds "$work/times0.txt") cpu1=$(children_seconds "$work/times1.txt")
  wall[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') "
  cpu[$name]+="$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN { printf "%.6f", b - a }') "
}
send() { # name
  case $1 in
    curl) timed curl curl_send ;;
    velquint) timed velquint "$velquint" "${send_args[@]}" ;;
    baseline) timed baseline "$baseline" "${send_args[@]}" ;;
  esac
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf 'Machine: %s cores, load average %s (other work on the machine shows in min..max)\n' \
  "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "small mail: $(stat -c %s "$work/small.eml") bytes on the wire"

# ---- 1. one small mail, start to exit -------------------------------------------------

for round in $(seq "$runs"); do
  # Who goes first alternates, so neither always finds the sink (or the caches) warmed.
  if [ $((round % 2)) = 1 ]; then order=("${senders[@]}"); else order=($(printf '%s\n' "${senders[@]}" | tac)); fi
  for name in "${order[@]}"; do send "$name"; done
done
bench_stop_sink $((${#senders[@]} * runs))

printf '\n1. One 5 KB text mail, process start to exit (median of %s interleaved rounds)\n' "$runs"
printf '  %-10s %10s %14s %8s %9s\n' sender "wall ms" "min..max ms" "x curl" "CPU ms"
curl_wall=$(median "${wall[curl]}")
for name in "${senders[@]}"; do
  printf '  %-10s %10s %14s %8s %9s\n' "$name" "$(ms "$(median "${wall[$name]}")")" "$(spread "${wall[$name]}")" \
    "$(ratio "$(median "${wall[$name]}")" "$curl_wall")" "$(ms "$(median "${cpu[$name]}")")"
done
small_ratio=$(ratio "$(median "${wall[velquint]}")" "$curl_wall")
printf '  Velquint / curl = %s (goal <= 0.80: %s)\n' "$small_ratio" "$(verdict "$small_ratio" '<=' 0.80)"

# ---- 2. a run that fails on its parameters --------------------------------------------

programs=(velquint)
[ -n "$baseline" ] && programs+=(baseline)
wall=() cpu=()
for _ in $(seq "$runs"); do
  timed velquint "$velquint" /X
  [ -n "$baseline" ] && timed baseline "$baseline" /X
done
printf '\n2. A run that fails on its parameters (velquint /X; median of %s runs)\n' "$runs"
printf '  %-10s %9s %14s %10s\n' program "CPU ms" "wall ms" "min..max ms"
for name in "${programs[@]}"; do
  printf '  %-10s %9s %14s %10s\n' "$name" "$(ms "$(median "${cpu[$name]}")")" "$(ms "$(median "${wall[$name]}")")" \
    "$(spread "${wall[$name]}")"
done

# ---- 3. the libraries each run maps ---------------------------------------------------

# The loader's "files" trace names every library it opens, the program's modules included.
mapped() { { LD_DEBUG=files "$@" 2>&1 >/dev/null || true; } | sed -n 's/.*file=\([^ ]*\) \[[0-9]*\];  \(needed\|dynamically loaded\) by.*/\1/p' |
  xargs -r -n1 basename | sort -u; }
bench_start_sink
printf '\n3. Libraries the loader opens (besides itself and the program)\n'
for name in "${programs[@]}"; do
  binary=$velquint
  [ "$name" = baseline ] && binary=$baseline
  for run in send parameters; do
    if [ "$run" = send ]; then list=$(mapped "$binary" "${send_args[@]}"); else list=$(mapped "$binary" /X); fi
    count=$(grep -c . <<<"$list")
    names=$(head -n 12 <<<"$list" | tr '\n' ' ')
    [ "$count" -gt 12 ] && names+="..."
    printf '  %-10s %-11s %3s: %s\n' "$name" "$run" "$count" "$names"
  done
done
