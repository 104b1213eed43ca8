#!/usr/bin/env bash
# velquint.exe under Wine against the local test server (tests/servers/smtp_server.py):
#   1. a mail over STARTTLS, the test CA trusted through SSL_CERT_FILE,
#   2. a mail over TLS from the first byte (SMTPEncryption=1),
#   3. without the test CA the certificate is refused: no mail, an exit code other than 0.
# The program runs portable: Velquint.ini beside a copy of the executable.
#   tests/win32/wine-send.sh build-win/velquint.exe
# Ends with 0 when all three went as expected.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
exe="$(realpath "$1")"
work="$(mktemp -d)"
server_pid=""
stop_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap 'stop_server; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

export WINEPREFIX="${VELQUINT_WINEPREFIX:-$root/build-win/wineprefix}" WINEDEBUG=-all
# Wine shows the Unix root as drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

bash "$root/tests/servers/make_test_pki.sh" "$work/pki"
mkdir -p "$work/program"
cp "$exe" "$work/program/velquint.exe"
printf 'Grüße aus Wine\r\n' >"$work/mail.txt"
printf 'max@example.org\r\n' >"$work/to.txt"
# The password as the INI keeps it: scrambled (each byte XOR 0x1F), in the "hex:" form.
password="hex:$(printf 'S3cret-pass' | python3 -c 'import sys; print(bytes(b ^ 0x1F for b in sys.stdin.buffer.read()).hex())')"

# start_server MAILDIR [server options]: the port in $port
start_server() {
  local mails=$1
  shift
  mkdir -p "$mails"
  rm -f "$work/port"
  /usr/bin/python3 "$root/tests/servers/smtp_server.py" --cert "$work/pki/server.crt" --key "$work/pki/server.key" \
    --output "$mails" --user tester --password S3cret-pass --ready-file "$work/port" "$@" >/dev/null 2>>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 300); do [[ -s $work/port ]] && break; sleep 0.1; done
  port="$(cat "$work/port")"
}

# send ENCRYPTION [environment assignments]: velquint.exe's exit code in $status
send() {
  local encryption=$1
  shift
  printf '[ACCOUNT-Test]\r\nSMTPServer=localhost\r\nSMTPPort=%s\r\nSMTPEncryption=%s\r\nSMTPAuthentification=satDefault\r\nUsername=tester\r\nPassword=%s\r\nSenderRealname=Jörg Müller\r\nSenderEmail=joerg@example.org\r\n' \
    "$port" "$encryption" "$password" >"$work/program/Velquint.ini"
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SSL_CERT_FILE "$@" timeout 180 wine "$work/program/velquint.exe" \
    /A:Test /S:Wine /M:mail.txt /T:to.txt /SILENT) || status=$?
}

trusted="SSL_CERT_FILE=$(windows_path "$work/pki/ca.crt")"

start_server "$work/starttls"
send 2 "$trusted"
[[ $status -eq 0 ]] || fail "STARTTLS: exit code $status"
grep -qs "^Subject: Wine" "$work/starttls"/*.eml || fail "STARTTLS: no mail arrived"
stop_server

start_server "$work/implicit" --implicit-tls
send 1 "$trusted"
[[ $status -eq 0 ]] || fail "implicit TLS: exit code $status"
grep -qs "^Subject: Wine" "$work/implicit"/*.eml || fail "implicit TLS: no mail arrived"
stop_server

start_server "$work/refused"
send 2
[[ $status -ne 0 ]] || fail "an untrusted certificate: exit code 0"
ls "$work/refused"/*.eml >/dev/null 2>&1 && fail "an untrusted certificate: a mail arrived"
echo "refused certificate: exit code $status"
stop_server

[[ $failures -eq 0 ]] && echo "wine-send: all passed"
exit $((failures > 0))
