# The servers of the per-recipient benchmarks and the latency proxy in front of them; sourced
# with $work (scratch folder), $sink, $pki, $user and $password set and a `pids` array.

# start NAME PROGRAM ARGS...: starts a program that writes its port into the ready file;
# leaves the port in $started.
start() {
  local name=$1
  shift
  rm -f "$work/$name.port"
  "$@" --ready-file "$work/$name.port" >"$work/$name.log" 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 300); do
    [ -s "$work/$name.port" ] && { started=$(cat "$work/$name.port"); return; }
    sleep 0.1
  done
  echo "$name did not start:" >&2
  cat "$work/$name.log" >&2
  exit 1
}
stop_last() {
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}

start_server() { # sink|aiosmtpd
  case $1 in
    sink) start sink "$sink" --cert "$pki/server.crt" --key "$pki/server.key" --pipelining ;;
    aiosmtpd) rm -rf "$work/mail"
      start aiosmtpd /usr/bin/python3 tests/servers/smtp_server.py --cert "$pki/server.crt" --key "$pki/server.key" \
        --output "$work/mail" --user "$user" --password "$password" --pipelining ;;
  esac
}
# stop_server sink|aiosmtpd: stops the server and leaves in $got how many mails it took.
stop_server() {
  stop_last
  case $1 in
    sink) got=$(sed -n 's/^sink: \([0-9]*\) mails.*/\1/p' "$work/sink.log") ;;
    aiosmtpd) got=$(find "$work/mail" -name '*.json' | wc -l) ;;
  esac
}
