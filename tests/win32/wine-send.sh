#!/usr/bin/env bash
# velquint.exe or velquintc.exe under Wine against the local test server (tests/servers/smtp_server.py):
#   1. a mail over STARTTLS, the test CA trusted through SSL_CERT_FILE, with a .tiff attachment
#      given by its full path: named by its file name alone, of the content type the registry
#      names (the built-in table has none for .tiff),
#   2. a mail over TLS from the first byte (SMTPEncryption=1),
#   3. without the test CA the certificate is refused: no mail, an exit code other than 0,
#   4. a mail with XOAUTH2, its token fetched over HTTPS (WinHTTP) from the OAuth test server
#      (tests/servers/oauth_server.py) with the client-credentials grant,
#   5. an OAuth server whose certificate names another host, and one whose certificate is signed
#      by itself, are refused before the form is sent,
#   6. trust from the Wine prefix's certificate stores, no SSL_CERT_FILE: a root of the user's
#      ROOT store with an intermediate of the machine's CA store, which the server does not send;
#      a self-signed certificate in the CA store is no root,
#   7. a SASL login (CRAM-MD5, the only mechanism the server offers),
#   8. the password from a password command (a batch file run through cmd),
#   9. one mail per recipient, three over one connection, the log beside the program,
#  10. the windowed velquint.exe beside the given program, when there: with /SILENT a mail over
#      STARTTLS with exit code 0, and a refused certificate with exit code 1 and no message box.
# The program runs portable: Velquint.ini beside a copy of the executable.
#   tests/win32/wine-send.sh build-win/velquintc.exe
# Ends with 0 when all went as expected.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
exe="$(realpath "$1")"
work="$(mktemp -d)"
source "$root/tests/win32/test-server.sh"
oauth_pids=()
trap 'stop_server; for pid in "${oauth_pids[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

export WINEPREFIX="${VELQUINT_WINEPREFIX:-$root/build-win/wineprefix}" WINEDEBUG=-all

start_test_pki
mkdir -p "$work/program"
program="$work/program/$(basename "$exe")"
cp "$exe" "$program"
printf 'Grüße aus Wine\r\n' >"$work/mail.txt"
printf 'max@example.org\r\n' >"$work/to.txt"
password="$(scrambled S3cret-pass)"

# send ENCRYPTION PASSWORD [environment assignments]: the program's exit code in $status;
# $oauth_lines go to the end of the account, which is named $account and logs in by $auth;
# $run_program is the program run, $to its list of recipients, $extra_args its further parameters.
oauth_lines=""
account=Test
auth=satDefault
run_program="$program"
to=to.txt
extra_args=()
send() {
  local encryption=$1 stored=$2
  shift 2
  printf '[ACCOUNT-%s]\r\nSMTPServer=localhost\r\nSMTPPort=%s\r\nSMTPEncryption=%s\r\nSMTPAuthentification=%s\r\nUsername=tester\r\nPassword=%s\r\nSenderRealname=Jörg Müller\r\nSenderEmail=joerg@example.org\r\n%b' \
    "$account" "$port" "$encryption" "$auth" "$stored" "$oauth_lines" >"$work/program/Velquint.ini"
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SSL_CERT_FILE "$@" timeout 180 wine "$run_program" \
    /A:"$account" /S:Wine /M:mail.txt /T:"$to" "${extra_args[@]}" /SILENT) || status=$?
}

trusted="SSL_CERT_FILE=$(windows_path "$work/pki/ca.crt")"

start_server "$work/starttls"
printf 'II*\0' >"$work/bild.tiff"
# By its full Windows path: the mail names the file alone.
printf '%s\r\n' "$(windows_path "$work/bild.tiff")" >"$work/anhaenge.txt"
extra_args=(/D:anhaenge.txt)
send 2 "$password" "$trusted"
extra_args=()
[[ $status -eq 0 ]] || fail "STARTTLS: exit code $status"
grep -qs "^Subject: Wine" "$work/starttls"/*.eml || fail "STARTTLS: no mail arrived"
grep -qsi "^Content-Type: image/tiff" "$work/starttls"/*.eml || fail "the .tiff attachment without the registry's type"
grep -qs 'name="bild.tiff"' "$work/starttls"/*.eml || fail "the attachment not named by its file name alone"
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
oauth_lines=""
account=Test

# make_chain: pki/chain-root.crt, pki/chain-ca.crt (issued by the root) and pki/chain.crt for
# localhost (issued by chain-ca), the server's certificate.
make_chain() {
  local pki="$work/pki" ext="$work/pki/chain.ext"
  printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' >"$ext.ca"
  printf 'basicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$ext"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Kette Wurzel $$" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$pki/chain-root.key" -out "$pki/chain-root.crt" 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=Kette Zwischen $$" \
    -keyout "$pki/chain-ca.key" -out "$pki/chain-ca.csr" 2>/dev/null
  openssl x509 -req -in "$pki/chain-ca.csr" -CA "$pki/chain-root.crt" -CAkey "$pki/chain-root.key" -CAcreateserial \
    -days 2 -extfile "$ext.ca" -out "$pki/chain-ca.crt" 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
    -keyout "$pki/chain.key" -out "$pki/chain.csr" 2>/dev/null
  openssl x509 -req -in "$pki/chain.csr" -CA "$pki/chain-ca.crt" -CAkey "$pki/chain-ca.key" -CAcreateserial \
    -days 2 -extfile "$ext" -out "$pki/chain.crt" 2>/dev/null
}
# store_key ROOT-KEY STORE CERTIFICATE: the registry key of the certificate in a system store
# (ROOT-KEY HKCU or HKLM, STORE Root or CA), named by its SHA-1 thumbprint as Windows names it.
store_key() {
  local thumbprint
  thumbprint="$(openssl x509 -in "$3" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')"
  echo "$1\\Software\\Microsoft\\SystemCertificates\\$2\\Certificates\\$thumbprint"
}
# store_add ROOT-KEY STORE CERTIFICATE: the certificate into the store, as the registry keeps it:
# a "Blob" of properties, here the one with the certificate itself (id 32, DER).
store_add() {
  local blob
  blob="$(openssl x509 -in "$3" -outform DER | python3 -c 'import struct, sys
der = sys.stdin.buffer.read()
print((struct.pack("<III", 32, 1, len(der)) + der).hex())')"
  wine reg add "$(store_key "$@")" /v Blob /t REG_BINARY /d "$blob" /f >/dev/null 2>&1
}
store_remove() { wine reg delete "$(store_key "$@")" /f >/dev/null 2>&1 || true; }

make_chain
store_add HKCU Root "$work/pki/chain-root.crt"
store_add HKLM CA "$work/pki/chain-ca.crt"
store_add HKLM CA "$work/pki/selfsigned.crt"
server_cert=chain
start_server "$work/stores"
send 2 "$password"
[[ $status -eq 0 ]] || fail "trust from the certificate stores: exit code $status"
grep -qs "^Subject: Wine" "$work/stores"/*.eml || fail "trust from the certificate stores: no mail arrived"
stop_server
server_cert=selfsigned
start_server "$work/ca-store-self"
send 2 "$password"
[[ $status -ne 0 ]] || fail "a self-signed certificate of the CA store was trusted"
stop_server
server_cert=server
store_remove HKCU Root "$work/pki/chain-root.crt"
store_remove HKLM CA "$work/pki/chain-ca.crt"
store_remove HKLM CA "$work/pki/selfsigned.crt"

start_server "$work/sasl" --mechanisms CRAM-MD5
auth=satSASL
send 2 "$password" "$trusted"
[[ $status -eq 0 ]] || fail "SASL CRAM-MD5: exit code $status"
grep -qs "^Subject: Wine" "$work/sasl"/*.eml || fail "SASL CRAM-MD5: no mail arrived"
auth=satDefault
stop_server

# No stored password: the batch file's output is the password (cmd ends its line with CR LF).
printf '@echo S3cret-pass\r\n' >"$work/program/password.bat"
start_server "$work/command"
batch="$(windows_path "$work/program/password.bat")"
oauth_lines="PasswordCommand=cmd /c ${batch//\\/\\\\}\r\n"  # doubled: the lines pass through printf %b
send 2 "" "$trusted"
[[ $status -eq 0 ]] || fail "password command: exit code $status"
grep -qs "^Subject: Wine" "$work/command"/*.eml || fail "password command: no mail arrived"
oauth_lines=""
stop_server

printf 'a@example.org\r\nb@example.org\r\nc@example.org\r\n' >"$work/to3.txt"
start_server "$work/each"
to=to3.txt extra_args=(/ONEMAILPERRECEIPT /MAILSPERCONNECTION:0 /LOG)
send 2 "$password" "$trusted"
to=to.txt extra_args=()
[[ $status -eq 0 ]] || fail "one mail per recipient: exit code $status"
mails=$(ls "$work/each"/*.eml 2>/dev/null | wc -l)
[[ $mails -eq 3 ]] || fail "one mail per recipient: $mails mails, not 3"
[[ "$(cat "$work/each/.connections" 2>/dev/null)" == 1 ]] || fail "one mail per recipient: not one connection"
grep -qs "c@example.org" "$work/program/Logfile.log" || fail "the log is not beside the program"
appdata="$(find "$WINEPREFIX/drive_c/users" -mindepth 3 -maxdepth 3 -path '*/AppData/Roaming' | head -n 1)"
[[ ! -e $appdata/Velquint ]] || fail "a portable run made a folder in %APPDATA%"
stop_server

# The windowed program: no message box with /SILENT. Wine's trace of the dialog channel names
# every dialog made, a message box among them (also without a display, where none can be seen).
gui="$(dirname "$exe")/velquint.exe"
if [[ $(basename "$exe") != velquint.exe && -f $gui ]]; then
  cp "$gui" "$work/program/velquint.exe"
  run_program="$work/program/velquint.exe"
  start_server "$work/gui"
  send 2 "$password" "$trusted"
  [[ $status -eq 0 ]] || fail "velquint.exe /SILENT over STARTTLS: exit code $status"
  grep -qs "^Subject: Wine" "$work/gui"/*.eml || fail "velquint.exe /SILENT: no mail arrived"
  send 2 "$password" WINEDEBUG=trace+dialog 2>"$work/gui-trace.log"
  [[ $status -eq 1 ]] || fail "velquint.exe /SILENT with a refused certificate: exit code $status, not 1"
  grep -q "trace:dialog:DIALOG_CreateIndirect" "$work/gui-trace.log" && fail "velquint.exe /SILENT showed a message box"
  stop_server
  run_program="$program"
fi

[[ $failures -eq 0 ]] && echo "wine-send: all passed"
exit $((failures > 0))
