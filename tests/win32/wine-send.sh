#!/usr/bin/env bash
# velquint.exe or velquintc.exe under Wine against the local test server (tests/servers/smtp_server.py):
#   1. a mail over STARTTLS, the test CA trusted through SSL_CERT_FILE,
#   2. a mail over TLS from the first byte (SMTPEncryption=1),
#   3. without the test CA the certificate is refused: no mail, an exit code other than 0,
#   4. a mail with XOAUTH2, its token fetched over HTTPS (WinHTTP) from the OAuth test server
#      (tests/servers/oauth_server.py) with the client-credentials grant,
#   5. an OAuth server whose certificate names another host, and one whose certificate is signed
#      by itself, are refused before the form is sent.
# The program runs portable: Velquint.ini beside a copy of the executable.
#   tests/win32/wine-send.sh build-win/velquintc.exe
# Ends with 0 when all five went as expected.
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
oauth_pids=()
trap 'stop_server; for pid in "${oauth_pids[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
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
program="$work/program/$(basename "$exe")"
cp "$exe" "$program"
printf 'Grüße aus Wine\r\n' >"$work/mail.txt"
printf 'max@example.org\r\n' >"$work/to.txt"
# A password as the INI keeps it: scrambled (each byte XOR 0x1F), in the "hex:" form.
scrambled() { echo "hex:$(printf '%s' "$1" | python3 -c 'import sys; print(bytes(b ^ 0x1F for b in sys.stdin.buffer.read()).hex())')"; }
password="$(scrambled S3cret-pass)"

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

# send ENCRYPTION PASSWORD [environment assignments]: the program's exit code in $status;
# $oauth_lines go to the end of the account, which is named $account.
oauth_lines=""
account=Test
send() {
  local encryption=$1 stored=$2
  shift 2
  printf '[ACCOUNT-%s]\r\nSMTPServer=localhost\r\nSMTPPort=%s\r\nSMTPEncryption=%s\r\nSMTPAuthentification=satDefault\r\nUsername=tester\r\nPassword=%s\r\nSenderRealname=Jörg Müller\r\nSenderEmail=joerg@example.org\r\n%b' \
    "$account" "$port" "$encryption" "$stored" "$oauth_lines" >"$work/program/Velquint.ini"
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SSL_CERT_FILE "$@" timeout 180 wine "$program" \
    /A:"$account" /S:Wine /M:mail.txt /T:to.txt /SILENT) || status=$?
}

trusted="SSL_CERT_FILE=$(windows_path "$work/pki/ca.crt")"

start_server "$work/starttls"
send 2 "$password" "$trusted"
[[ $status -eq 0 ]] || fail "STARTTLS: exit code $status"
grep -qs "^Subject: Wine" "$work/starttls"/*.eml || fail "STARTTLS: no mail arrived"
stop_server

start_server "$work/implicit" --implicit-tls
send 1 "$password" "$trusted"
[[ $status -eq 0 ]] || fail "implicit TLS: exit code $status"
grep -qs "^Subject: Wine" "$work/implicit"/*.eml || fail "implicit TLS: no mail arrived"
stop_server

start_server "$work/refused"
send 2 "$password"
[[ $status -ne 0 ]] || fail "an untrusted certificate: exit code 0"
ls "$work/refused"/*.eml >/dev/null 2>&1 && fail "an untrusted certificate: a mail arrived"
echo "refused certificate: exit code $status"
stop_server

# start_oauth CERTIFICATE: an OAuth test server with pki/CERTIFICATE.crt, its address in $oauth_url
# and the account's OAuth settings for it in $oauth_lines.
start_oauth() {
  local ready="$work/oauth-port-$1"
  /usr/bin/python3 "$root/tests/servers/oauth_server.py" --cert "$work/pki/$1.crt" --key "$work/pki/$1.key" \
    --tokens-file "$work/access-tokens" --ready-file "$ready" >/dev/null 2>>"$work/oauth.log" &
  oauth_pids+=($!)
  for _ in $(seq 300); do [[ -s $ready ]] && break; sleep 0.1; done
  oauth_url="https://127.0.0.1:$(cat "$ready")"
  oauth_lines="OAuthProvider=3\r\nOAuthFlow=1\r\nOAuthClientID=velquint-test\r\nOAuthClientSecret=$(scrambled client-s3cret)\r\nOAuthTokenURL=$oauth_url/token\r\nOAuthScope=mail.send\r\n"
}
# How many client-credentials grants the OAuth server at $oauth_url served.
client_credentials_grants() {
  python3 -c 'import json, ssl, sys, urllib.request
context = ssl._create_unverified_context()  # only counting, on the loopback
answer = urllib.request.urlopen(urllib.request.Request(sys.argv[1] + "/admin/stats", data=b""), context=context)
print(json.load(answer).get("client_credentials", 0))' "$oauth_url"
}

# The tokens go to the Credential Manager of the Wine prefix, under the account's name: a name
# of its own for each run, so that no token of an earlier one is taken.
start_server "$work/xoauth2" --mechanisms XOAUTH2 --oauth-tokens-file "$work/access-tokens"
start_oauth server
account="OAuth-$$"
send 2 "" "$trusted"
[[ $status -eq 0 ]] || fail "XOAUTH2: exit code $status"
grep -qs "^Subject: Wine" "$work/xoauth2"/*.eml || fail "XOAUTH2: no mail arrived"
grep -qs '"XOAUTH2"' "$work/xoauth2"/*.json || fail "XOAUTH2: the mail came without a token login"
[[ $(client_credentials_grants) -eq 1 ]] || fail "XOAUTH2: not one token request"

for certificate in othername selfsigned; do
  start_oauth "$certificate"
  account="OAuth-$certificate-$$"
  send 2 "" "$trusted"
  [[ $status -ne 0 ]] || fail "an OAuth server with the $certificate certificate: exit code 0"
  [[ $(client_credentials_grants) -eq 0 ]] || fail "an OAuth server with the $certificate certificate got the form"
  echo "OAuth server with the $certificate certificate refused: exit code $status"
done
stop_server

[[ $failures -eq 0 ]] && echo "wine-send: all passed"
exit $((failures > 0))
