# Sourced by the Wine checks: the SMTP test server (tests/servers/smtp_server.py) on 127.0.0.1
# with the test PKI, for the account "tester" with the password S3cret-pass. Needs $root (the
# clone) and $work (a folder of the run); start_test_pki first.

start_test_pki() { bash "$root/tests/servers/make_test_pki.sh" "$work/pki"; }

# Wine shows the Unix root as drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

# A password as the INI keeps it: scrambled (each byte XOR 0x1F), in the "hex:" form.
scrambled() { echo "hex:$(printf '%s' "$1" | python3 -c 'import sys; print(bytes(b ^ 0x1F for b in sys.stdin.buffer.read()).hex())')"; }

server_pid=""
server_cert=server  # the certificate the server shows: pki/NAME.crt
# start_server MAILDIR [server options]: the port in $port
start_server() {
  local mails=$1
  shift
  mkdir -p "$mails"
  rm -f "$work/port"
  /usr/bin/python3 "$root/tests/servers/smtp_server.py" --cert "$work/pki/$server_cert.crt" --key "$work/pki/$server_cert.key" \
    --output "$mails" --user tester --password S3cret-pass --ready-file "$work/port" "$@" >/dev/null 2>>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 300); do [[ -s $work/port ]] && break; sleep 0.1; done
  port="$(cat "$work/port")"
}

stop_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
